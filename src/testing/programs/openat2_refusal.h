// For tests of a host without openat2: a seccomp filter that makes every
// openat2 of the calling process fail with a chosen errno, as a kernel
// before 5.6 (ENOSYS) or a sandbox's filter (EPERM) answers it. Install it
// in a child process only: a filter is never taken off again, and it stays
// through exec, so the child can start a program that runs without openat2.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <iterator>

namespace horvil::test_support {

// True when the filter is in place; false where seccomp filters cannot be
// installed (the caller skips its test then).
inline bool RefuseOpenat2(int error) {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace horvil::test_support
