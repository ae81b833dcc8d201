// The pas86 extension: «Компилировать» through pas86 --check (the error in the Problems panel at its line
// and column, also while typing), «Запустить» through pas86 --run in the integrated terminal, «Открыть
// листинг» (EndFil.asm beside the source), and .pas files taken as pas86 programs where the setting says.
'use strict';
const vscode = require('vscode');
const path = require('path');
const fs = require('fs');
const { tokenEnd, checkText } = require('./check');

const kLanguage = 'pas86';
const kTypingDelayMs = 400;

let diagnostics;
let runTerminal = null;
const pending = new Map(); // document URI -> timer of the check after typing

function settings() {
  return vscode.workspace.getConfiguration('pas86');
}

// The folder pas86 --check is started in: the file's own, or the workspace's for an unsaved one.
function folderOf(document) {
  if (document.uri.scheme === 'file') return path.dirname(document.uri.fsPath);
  const w = vscode.workspace.workspaceFolders;
  return w && w.length ? w[0].uri.fsPath : undefined;
}

async function check(document, tellSuccess) {
  if (document.languageId !== kLanguage) return;
  let error;
  try {
    error = await checkText(settings().get('path'), document.getText(), folderOf(document));
  } catch (e) {
    vscode.window.showErrorMessage(`pas86: ${e.message}`);
    return;
  }
  if (!error) {
    diagnostics.delete(document.uri);
    if (tellSuccess) vscode.window.setStatusBarMessage('pas86: компиляция завершена успешно', 3000);
    return;
  }
  const lineNo = Math.min(error.line, document.lineCount) - 1;
  const text = document.lineAt(lineNo).text;
  const range = new vscode.Range(lineNo, error.column - 1, lineNo, tokenEnd(text, error.column) - 1);
  const d = new vscode.Diagnostic(range, `Ошибка ${error.number}: ${error.text}`, vscode.DiagnosticSeverity.Error);
  d.source = 'pas86';
  d.code = error.number;
  diagnostics.set(document.uri, [d]);
}

function activeProgram() {
  const editor = vscode.window.activeTextEditor;
  if (!editor || editor.document.languageId !== kLanguage) {
    vscode.window.showWarningMessage('pas86: откройте программу на языке pas86');
    return null;
  }
  return editor.document;
}

async function compile() {
  const document = activeProgram();
  if (document) await check(document, true);
}

// pas86 --run FILE in the source's folder, where it writes String.txt, EndFil.asm and EndFil.exe.
async function run() {
  const document = activeProgram();
  if (!document) return;
  if (document.isUntitled || !(await document.save())) {
    vscode.window.showWarningMessage('pas86: сохраните программу, чтобы запустить её');
    return;
  }
  const file = document.uri.fsPath;
  if (runTerminal) runTerminal.dispose();
  runTerminal = vscode.window.createTerminal({
    name: `pas86 ${path.basename(file)}`,
    cwd: path.dirname(file),
    shellPath: settings().get('path'),
    shellArgs: ['--run', path.basename(file)],
  });
  runTerminal.show();
}

async function openListing() {
  const document = activeProgram();
  if (!document) return;
  const listing = path.join(path.dirname(document.uri.fsPath), 'EndFil.asm');
  if (document.isUntitled || !fs.existsSync(listing)) {
    vscode.window.showInformationMessage('pas86: листинга EndFil.asm ещё нет: сначала «Запустить»');
    return;
  }
  await vscode.window.showTextDocument(await vscode.workspace.openTextDocument(listing), { preview: true });
}

// A .pas file becomes a pas86 program where the setting says so.
function adopt(document) {
  if (settings().get('pasFiles') && document.languageId !== kLanguage && /\.pas$/i.test(document.fileName))
    vscode.languages.setTextDocumentLanguage(document, kLanguage);
}

function typed(event) {
  const document = event.document;
  if (document.languageId !== kLanguage || !settings().get('checkWhileTyping')) return;
  const key = document.uri.toString();
  clearTimeout(pending.get(key));
  pending.set(key, setTimeout(() => {
    pending.delete(key);
    check(document, false);
  }, kTypingDelayMs));
}

function activate(context) {
  diagnostics = vscode.languages.createDiagnosticCollection('pas86');
  context.subscriptions.push(
    diagnostics,
    vscode.commands.registerCommand('pas86.compile', compile),
    vscode.commands.registerCommand('pas86.run', run),
    vscode.commands.registerCommand('pas86.openListing', openListing),
    vscode.workspace.onDidOpenTextDocument((d) => {
      adopt(d);
      check(d, false);
    }),
    vscode.workspace.onDidSaveTextDocument((d) => check(d, false)),
    vscode.workspace.onDidChangeTextDocument(typed),
    vscode.workspace.onDidCloseTextDocument((d) => diagnostics.delete(d.uri)),
    vscode.window.onDidCloseTerminal((t) => {
      if (t === runTerminal) runTerminal = null;
    }),
  );
  vscode.workspace.textDocuments.forEach((d) => {
    adopt(d);
    check(d, false);
  });
}

function deactivate() {
  for (const timer of pending.values()) clearTimeout(timer);
}

module.exports = { activate, deactivate };
