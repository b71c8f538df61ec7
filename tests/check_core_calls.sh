#!/bin/sh
# Fails when the core library refers to anything outside itself that is not a
# plain library routine: every operating-system call (files, folders, memory,
# processes, signals, clocks) and std::filesystem belong behind the seams.
# Usage: check_core_calls.sh libjotbox_core.a
set -eu
library=$1

# The undefined symbols, demangled, one a line.
symbols=$(nm -C --undefined-only "$library")
undefined=$(printf '%s\n' "$symbols" | sed -n 's/^ *U //p' | sort -u)
if [ -z "$undefined" ]; then
  echo "no symbols read from $library" >&2
  exit 1
fi

# What the core may use: its own routines, the C++ runtime and library, and C
# routines that only compute.
allowed='^(jotbox::'\
'|std::'\
'|operator (new|delete)'\
'|__cxa_[a-z_]+'\
'|__gxx_personality_v0|_Unwind_Resume|__dso_handle|__stack_chk_fail|__libc_single_threaded'\
'|_GLOBAL_OFFSET_TABLE_|__(memcpy|memmove|memset|snprintf|vsnprintf|sprintf|strcpy|strncpy|strcat)_chk'\
'|__divti3|__udivti3|__modti3|__umodti3'\
'|(vtable|typeinfo|typeinfo name) for '\
'|__(asan|ubsan|sanitizer|lsan)_[A-Za-z0-9_]+'\
'|mem(cpy|move|set|cmp|chr)|str(len|cmp|ncmp|chr|rchr)'\
'|snprintf|toupper|tolower'\
'|pow|lround|floor|ceil|fmod|sqrt'\
')'

# The standard library's own ways to the operating system: files, clocks and
# sleeps.
forbidden_std='^std::(experimental::)?filesystem::|^std::chrono::.*::now\(|^std::this_thread::|^std::(basic_)?[io]?f(stream|ilebuf)|^std::__basic_file|^std::random_device|^std::(cin|cout|cerr|clog)\b|^std::ios_base::Init'

status=0
unexpected=$(printf '%s\n' "$undefined" | grep -Ev "$allowed" || true)
if [ -n "$unexpected" ]; then
  echo "the core refers to these outside routines:" >&2
  printf '%s\n' "$unexpected" | sed 's/^/  /' >&2
  status=1
fi
file_system=$(printf '%s\n' "$undefined" | grep -E "$forbidden_std" || true)
if [ -n "$file_system" ]; then
  echo "the core reaches the system through the standard library:" >&2
  printf '%s\n' "$file_system" >&2
  status=1
fi
exit $status
