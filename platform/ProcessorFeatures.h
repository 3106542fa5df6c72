#pragma once

// Whether the processor and the system run the instructions a vector scan
// kernel is built with: the processor has them and the system saves their
// registers when it switches threads. Asked once, while the program starts.
// False for both where the program is not built for x86.

bool ProcessorRunsSse2();
bool ProcessorRunsAvx2();
