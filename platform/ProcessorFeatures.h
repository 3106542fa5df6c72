#pragma once

// Whether the processor and the system run the instructions a vector scan
// kernel is built with: the processor has them and the system saves their
// registers when it switches threads. Asked once, while the program starts.
// False for both where the program is not built for x86.

bool ProcessorRunsSse2();
bool ProcessorRunsAvx2();

// The system's own answer for SSE2 (_posix, _win32), which ProcessorRunsSse2
// asks in a 32-bit x86 build not made for SSE2.
bool SystemRunsSse2();
