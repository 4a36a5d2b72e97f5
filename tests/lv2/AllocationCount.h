#pragma once
// The test program's global allocation functions count every operator new
// call per thread; the plug-in modules the test loads use them too.
namespace allocationCount {
long onThisThread();
} // namespace allocationCount
