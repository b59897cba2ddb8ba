#pragma once
// Whether this system's kernel runs 32-bit x86 programs. Some are built without that, or started
// with ia32_emulation=0: there every 32-bit program fails to start ("Exec format error"), Wine's
// 32-bit loader among them, and a WoW64 Wine's 32-bit side does not run either.

namespace Kernel {

// Asked once, by starting the smallest 32-bit program there is. Only the kernel's refusal of
// its format counts as "no": where the question itself cannot be put (no /proc, a sandbox that
// runs nothing from memory), the kernel is taken to run them, as the launcher did before it asked.
bool runs32BitPrograms();

} // namespace Kernel
