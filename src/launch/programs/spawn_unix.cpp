#include "launch/programs/spawn.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <vector>

extern char **environ;

namespace {
// The pointers lead into the list's own byte arrays, so the list must outlive their use.
std::vector<char *> pointers(const QByteArrayList &list)
{
    std::vector<char *> result;
    result.reserve(list.size() + 1);
    for (const QByteArray &each : list)
        result.push_back(const_cast<char *>(each.constData()));
    result.push_back(nullptr);
    return result;
}
} // namespace

// posix_spawn rather than QProcess: it does not copy the launcher's memory map for the
// child, so the program is running a few milliseconds sooner, and it still reports a
// program the system will not run.
int spawnDetached(const SpawnRequest &request, pid_t *pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, request.folder.constData());
    using Flag = SpawnRequest::Flag;
    if (request.standardInput >= 0)
        posix_spawn_file_actions_adddup2(&actions, request.standardInput, 0);
    else if (request.flags & Flag::StandardInputFromNull)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (request.flags & Flag::StandardOutputToNull)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (request.standardInput >= 0)
        posix_spawn_file_actions_adddup2(&actions, request.standardInput, 0);
    if (request.standardOutput >= 0)
        posix_spawn_file_actions_adddup2(&actions, request.standardOutput, 1);
    if (request.standardError >= 0)
        posix_spawn_file_actions_adddup2(&actions, request.standardError, 2);
    if (request.flags & Flag::CloseFileDescriptors)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short attributeFlags = 0;
    if (request.flags & Flag::ResetSignalHandlers) {
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigmask(&attributes, &mask);
        sigaddset(&mask, SIGPIPE);
        sigaddset(&mask, SIGCHLD);
        posix_spawnattr_setsigdefault(&attributes, &mask);
        attributeFlags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    }
    if (request.flags & Flag::CreateNewSession)
        attributeFlags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, attributeFlags);

    const std::vector<char *> argv = pointers(request.argv);
    std::vector<char *> environment;
    if (request.environment)
        environment = pointers(*request.environment);
    char *const *envp = request.environment ? environment.data() : environ;
    const int error = posix_spawn(pid, argv[0], &actions, &attributes, argv.data(), envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}
