// Test support: a call on the package writer's thread before each block is
// hashed; what it throws stands for a failure of the system's hash. Only
// tests set it.
#pragma once

namespace download_teste {
extern void (*antes_do_md5)();
}
