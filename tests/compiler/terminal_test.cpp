// The dialogue on a UTF-8 terminal: the console shown in UTF-8, and a Cyrillic file name typed at the
// prompt, echoed by the terminal and opened as the system spells it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads what the terminal shows until `wanted` appears, the program ends or 10 seconds pass.
void ReadScreen(int master, std::string &screen, const std::string &wanted) {
    for (int waited = 0; waited < 100 && (wanted.empty() || screen.find(wanted) == std::string::npos);
         ++waited) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        screen.append(buffer, static_cast<size_t>(n));
    }
}

// A key typed before pas86 has turned the echo off would show on the screen: waits until it has.
void AwaitKeyWait(int master) {
    termios t{};
    for (int waited = 0; waited < 1000 && tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO); ++waited)
        usleep(10000);
}

void Type(int master, const std::string &keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

TEST(Terminal, CyrillicNameTypedOnAUtf8Terminal) {
    std::string templ = (fs::temp_directory_path() / "pas86-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path dir = templ;
    const std::string name = "программа.pas";
    std::ofstream(dir / name, std::ios::binary) << "PROGRAM p;\nBEGIN END.\n";

    int master;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("PAS86_CONSOLE");
        unsetenv("PAS86_SOURCE");
        execl(PAS86_PATH, "pas86", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string screen;
    ReadScreen(master, screen, "компиляции : ");
    Type(master, name + "\r");
    ReadScreen(master, screen, "Готово !");
    AwaitKeyWait(master);
    Type(master, "x");
    ReadScreen(master, screen, "endfil.asm !!!");
    AwaitKeyWait(master);
    Type(master, "x");
    ReadScreen(master, screen, "");
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    const bool compiled = fs::exists(dir / "EndFil.asm");
    fs::remove_all(dir);

    ASSERT_TRUE(WIFEXITED(status)) << screen;
    EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
    EXPECT_TRUE(compiled);
    EXPECT_EQ(screen, "\x1b[H\x1b[2JВведите имя файла для компиляции : " + name +
                          "\r\n"
                          "Лексический анализ !\r\n"
                          "Готово !\r\n"
                          "Синтаксический анализ !\r\n"
                          "Блок данных отсутствует !!\r\n"
                          "Готово !\r\n"
                          "Компиляция завершена успешно !!! Смотри файл endfil.asm !!!\r\n");
}

} // namespace
