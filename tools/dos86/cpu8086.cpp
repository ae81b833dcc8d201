// The processor's public face over its core.
#include "cpu_core.h"

Cpu8086::Cpu8086() : core_(std::make_unique<Core>()) {
    // Loading CS also works out carefulPc, which Core leaves at 0: with CS 0 it becomes 10000h -
    // 20 = FFECh.
    for (int s = 0; s < 4; ++s) core_->SetSegValue(s, 0);
}

Cpu8086::~Cpu8086() = default;

uint8_t *Cpu8086::Memory() {
    return core_->m;
}

const uint8_t *Cpu8086::Memory() const {
    return core_->m;
}

uint16_t Cpu8086::Reg(CpuReg reg) const {
    return core_->r[reg];
}

void Cpu8086::SetReg(CpuReg reg, uint16_t value) {
    core_->r[reg] = value;
}

uint16_t Cpu8086::Seg(CpuSeg seg) const {
    return core_->sreg[seg];
}

void Cpu8086::SetSeg(CpuSeg seg, uint16_t value) {
    // IP is derived from pc and the CS base, so it is read before the base changes. Moving CS from
    // 1000h to 2000h at IP 0100h takes pc from 10100h to 20100h.
    uint16_t ip = core_->Ip();
    core_->SetSegValue(seg, value);
    if (seg == kCS) core_->pc = core_->sbase[kCS] + ip;
}

uint16_t Cpu8086::Ip() const {
    return core_->Ip();
}

void Cpu8086::SetIp(uint16_t ip) {
    core_->pc = core_->sbase[kCS] + ip;
}

uint16_t Cpu8086::Flags() const {
    return core_->FlagsWord();
}

void Cpu8086::SetFlags(uint16_t flags) {
    core_->SetFlagsWord(flags);
    // A set TF makes SetFlagsWord raise event; that request is dropped here, while TF itself stays
    // in flagsKept.
    core_->event = false;
}

CpuStop Cpu8086::Run(uint64_t maxSteps, uint64_t &steps, uint64_t &instructions) {
    CpuStop stop = core_->Run(maxSteps, steps);
    // Valid only after Core::Run has filled both counts: a repeated string instruction cut off
    // after 4 elements gives 4 steps and 0 instructions.
    instructions = steps - core_->unfinishedSteps;
    return stop;
}

const CpuEvent &Cpu8086::Event() const {
    return core_->ev;
}

void Cpu8086::WatchWrites(WriteWatch watch, void *context) {
    core_->watch = watch;
    core_->watchContext = context;
}
