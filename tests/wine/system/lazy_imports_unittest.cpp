// Lazily bound imports (system/win32/lazy_import_thunks.h) against a real
// Windows (Wine): a function is bound at its first call from System32 with
// the caller's arguments intact, and one that cannot be bound returns its
// failure value, logs once and leaves the stack as a stdcall callee must.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <wincrypt.h>

#include <string>
#include <vector>

#include "system/install_log.h"
#include "system/platform_misc.h"
#include "system/platform_primitives.h"

// From lazy_imports_test_table.inc; the import pointer of the one that is
// found, read to see it bound.
extern "C" {
// Declared as an import so its call goes through a lazily bound thunk. Its DLL loads but the
// export is absent, so every call returns 0x2A and sets ERROR_PROC_NOT_FOUND.
__declspec(dllimport) DWORD WINAPI OrvaneNoSuchExport(DWORD first, DWORD second);
// Here the DLL itself cannot be loaded, so every call returns 0x80004005 and sets
// ERROR_MOD_NOT_FOUND.
__declspec(dllimport) HRESULT WINAPI OrvaneNoSuchDllExport(DWORD value);
// The asm label names the import slot directly. The stdcall suffix @20 is the callee's argument
// bytes: five 4-byte arguments.
extern void* const cryptBinaryToStringPointer asm("__imp__CryptBinaryToStringA@20");
// Two of the setup's own (system/win32/lazy_imports.inc).
extern void* const netWkstaGetInfoPointer asm("__imp__NetWkstaGetInfo@12");
// @16 is four 4-byte arguments. Like the slot above, it is read after the call to see which module
// it was bound into.
extern void* const bcryptGenRandomPointer asm("__imp__BCryptGenRandom@16");
}

namespace {

// Null outside a test, so CaptureLine drops lines. SetUp points it at the fixture's vector.
std::vector<std::string>* captured = nullptr;
int CaptureLine(const char* text) {
  if (captured != nullptr) captured->push_back(text);
  return 0;
}

// Each test sees only its own log lines. TearDown removes the sink before clearing the pointer, so
// nothing is logged into a vector after the fixture is gone.
class LazyImportsWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    captured = &lines_;
    GetLog().SetLineSink(&CaptureLine);
  }
  void TearDown() override {
    GetLog().SetLineSink(nullptr);
    captured = nullptr;
  }
  std::vector<std::string> lines_;
};

// Finds the module that contains `address` and returns its folder without the trailing backslash,
// or "" if no module contains it. UNCHANGED_REFCOUNT means no FreeLibrary is owed.
std::wstring ModuleFolderOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return L"";
  }
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring folder(path, length);
  // For example, "C:\windows\system32\crypt32.dll" becomes "C:\windows\system32". A path with no
  // backslash becomes "".
  folder.resize(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
  return folder;
}

// GetSystemDirectoryW returns the length it wrote, 0 on failure, so a failure gives "". Its form
// matches ModuleFolderOf's, and callers compare the two case-insensitively.
std::wstring SystemFolder() {
  wchar_t path[MAX_PATH] = {};
  return std::wstring(path, GetSystemDirectoryW(path, MAX_PATH));
}

// The stack pointer around a call: a callee that removes more or fewer
// argument bytes than it was given leaves it moved.
#define STACK_POINTER(out) asm volatile("movl %%esp, %0" : "=r"(out))

TEST_F(LazyImportsWin32Test, AFunctionIsBoundFromSystem32AtItsFirstCallWithItsArguments) {
  // Read before the first call. The slot must not yet hold crypt32's address, which shows binding
  // waits for the call.
  const void* const before = cryptBinaryToStringPointer;
  const BYTE bytes[] = {'a', 'b', 'c'};
  char text[16] = {};
  DWORD size = sizeof text;
  uintptr_t stackBefore = 0;
  uintptr_t stackAfter = 0;
  STACK_POINTER(stackBefore);
  // Base64 of the three bytes 'a','b','c' is "YWJj". `size` goes in as the buffer's 16 and comes
  // back as the 4 characters written.
  const BOOL converted = CryptBinaryToStringA(
      bytes, sizeof bytes, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, text, &size);
  STACK_POINTER(stackAfter);
  ASSERT_TRUE(converted);
  EXPECT_EQ(std::string(text, size), "YWJj");
  // An equal stack pointer means the thunk forwarded all 20 argument bytes and the callee removed
  // exactly those.
  EXPECT_EQ(stackAfter, stackBefore);

  const HMODULE crypt32 = GetModuleHandleW(L"crypt32.dll");
  ASSERT_NE(crypt32, nullptr);
  const void* const function =
      reinterpret_cast<const void*>(GetProcAddress(crypt32, "CryptBinaryToStringA"));
  EXPECT_NE(before, function) << "bound before its first call";
  EXPECT_EQ(cryptBinaryToStringPointer, function);
  EXPECT_EQ(lstrcmpiW(ModuleFolderOf(function).c_str(), SystemFolder().c_str()), 0);
  // A successful binding logs nothing.
  EXPECT_TRUE(lines_.empty());
}

TEST_F(LazyImportsWin32Test, AFunctionThatCannotBeBoundFailsEachCallAndIsLoggedOnce) {
  // Two rounds: the second call, after the failed binding, must fail the same way without a second
  // log line.
  for (int call = 0; call < 2; ++call) {
    // Cleared so the expected error can only come from this call.
    SetLastError(0);
    uintptr_t stackBefore = 0;
    uintptr_t stackAfter = 0;
    STACK_POINTER(stackBefore);
    const DWORD missingExport = OrvaneNoSuchExport(7, 9);
    STACK_POINTER(stackAfter);
    EXPECT_EQ(missingExport, 0x2Au);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // The function was never reached, yet the failure path must still remove the 8 argument bytes
    // of two DWORDs.
    EXPECT_EQ(stackAfter, stackBefore);

    SetLastError(0);
    STACK_POINTER(stackBefore);
    const HRESULT missingDll = OrvaneNoSuchDllExport(3);
    STACK_POINTER(stackAfter);
    EXPECT_EQ(missingDll, static_cast<HRESULT>(0x80004005));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // Here 4 bytes, for one DWORD.
    EXPECT_EQ(stackAfter, stackBefore);
  }
  // Exactly one line per function across both rounds. The numbers 127 and 126 are
  // ERROR_PROC_NOT_FOUND and ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "System Library : OrvaneNoSuchExport of crypt32.dll not found (error 127), "
                        "its calls fail.\n",
                        "System Library : OrvaneNoSuchDllExport of orvane-no-such.dll not found "
                        "(error 126), its calls fail.\n"}));
}

TEST_F(LazyImportsWin32Test, TheSetupsCallsReachTheirDllsInSystem32) {
  uint32_t major = 0;
  uint32_t minor = 0;
  ASSERT_TRUE(platform::WorkstationVersion(major, minor));
  EXPECT_GE(major, 5u);
  unsigned char random[32] = {};
  ASSERT_TRUE(FillCryptoRandom(random, sizeof random));
  // The buffer starts zeroed, so an all-zero result means nothing was written.
  EXPECT_NE(std::string(reinterpret_cast<char*>(random), sizeof random),
            std::string(sizeof random, '\0'));

  EXPECT_EQ(lstrcmpiW(ModuleFolderOf(netWkstaGetInfoPointer).c_str(), SystemFolder().c_str()), 0);
  EXPECT_EQ(lstrcmpiW(ModuleFolderOf(bcryptGenRandomPointer).c_str(), SystemFolder().c_str()), 0);
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
