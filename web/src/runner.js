// The machine that runs the compiled program (not yet on the page: the assembler and the 8086 machine
// are built into it next).
export function createRunner() {
  return {
    load: () => null,
    stop() {},
    run() {},
    step() {},
    continue() {},
    runWithKeys: async () => ({ screen: '', exitCode: null }),
  };
}
