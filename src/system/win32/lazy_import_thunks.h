// Assembly only (i686, GNU as through the C preprocessor): the pieces of a
// table of lazily bound imports. An assembly file defines
// ORVANE_LAZY_IMPORT as ORVANE_LAZY_IMPORT_ENTRY, includes its list of
// ORVANE_LAZY_IMPORT(dll, name, argument bytes, failure value) lines, and
// ends with ORVANE_LAZY_IMPORT_BINDER.
//
// Each entry is a record (struct LazyImport in lazy_imports.cpp):
//   +0  the import pointer, named __imp__<name>@<bytes> as an import
//       library names it: callers declared dllimport call through it
//   +4  the DLL's file name      +8  the function's name
//   +12 the entry's failure stub  +16 set once its failure was logged
// and two pieces of code:
//   _<name>@<bytes>  what callers without dllimport call: a jump through
//                    the pointer
//   bind             where the pointer first leads: pushes the record and
//                    goes to the binder, which calls orvane_lazy_bind
//                    (cdecl) and goes on to the address it returns, the
//                    caller's return address and arguments untouched
//   fail             returns the failure value and removes the arguments
//                    (stdcall)
#pragma once
// Assembly text, not C++: kept as written.
// clang-format off

#define ORVANE_LAZY_IMPORT_ENTRY(dll, name, bytes, failure)                   \
  .section .rdata, "dr";                                                      \
  .Ldll_##name: .asciz dll;                                                   \
  .Lname_##name: .asciz #name;                                                \
  .data;                                                                      \
  .balign 4;                                                                  \
  .globl __imp__##name@bytes;                                                 \
  __imp__##name@bytes: .long .Lbind_##name, .Ldll_##name;                     \
  .long .Lname_##name, .Lfail_##name, 0;                                      \
  .text;                                                                      \
  .globl _##name@bytes;                                                       \
  _##name@bytes: jmp *__imp__##name@bytes;                                    \
  .Lbind_##name: pushl $__imp__##name@bytes;                                  \
  jmp .Lorvane_lazy_bind;                                                     \
  .Lfail_##name: movl $(failure), %eax;                                       \
  ret $(bytes);

#define ORVANE_LAZY_IMPORT_BINDER                                             \
  .text;                                                                      \
  .Lorvane_lazy_bind: call _orvane_lazy_bind;                                 \
  movl %eax, (%esp);                                                          \
  ret
