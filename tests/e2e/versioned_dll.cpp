// A library with nothing but a version resource (versioned_dll.rc), built
// twice: as 1.0.0.0 and as 2.0.0.0, for the upgrade tests.
#include <windows.h>

extern "C" __declspec(dllexport) int __stdcall ZpkVersionedMajor() { return ZPK_DLL_MAJOR; }
