#pragma once

// Root may read and write any file: a test that makes a file or folder unreadable or read-only
// drops that override first, so that the mode bits count for its process as for a user's.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/// Drops the override of file permissions in the calling process (a user's process has none);
/// false when it could not be dropped.
inline bool dropPermissionOverride()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    return ::syscall(SYS_capset, &header, data) == 0;
}
