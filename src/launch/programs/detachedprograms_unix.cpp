#include "launch/programs/detachedprograms.h"

#include "platform/nativepath.h"
#include "launch/programs/spawn.h"
#include "launch/programs/winestarts.h"

#include <QFile>

// Members are initialised in declaration order, so m_environment takes its copy before the
// argument is moved into m_wine. Declared the other way round, native programs could start with an
// empty environment.
DetachedPrograms::DetachedPrograms(QByteArrayList environment, const QString &gameFolder)
    : m_environment(environment),
      m_wine(std::make_unique<WineStarts>(std::move(environment), QFile::encodeName(gameFolder)))
{
}
DetachedPrograms::~DetachedPrograms() = default;

// From the path's bytes: the launcher's folder may have a name that Qt cannot decode.
void DetachedPrograms::startNative(const QString &path, Running running, Failed failed)
{
    const QByteArray program = NativePath::absolute(QFile::encodeName(path));
    SpawnRequest request;
    request.argv = {program};
    request.folder = NativePath::folderOf(program);
    // Its standard streams are the launcher's, so what it prints reaches the terminal the
    // launcher was started from; no other descriptor of the launcher's, which the program would
    // hold open for as long as it runs.
    request.flags = SpawnRequest::Flag::ResetSignalHandlers | SpawnRequest::Flag::CloseFileDescriptors
                  | SpawnRequest::Flag::CreateNewSession;
    request.environment = &m_environment;
    pid_t pid = 0;
    if (!program.isEmpty() && spawnDetached(request, &pid) == 0)
        running();
    else
        failed(QString(), Fault::Program);
}

void DetachedPrograms::startWindowsProgram(const QString &path, bool bits32, Running running, Failed failed,
                                           SettingUp settingUp)
{
    m_wine->start(path, bits32, std::move(running), std::move(failed), std::move(settingUp));
}

void DetachedPrograms::warmUp(const QString &path, SettingUp settingUp, std::function<void()> setUpOver)
{
    const ProgramFile::Info program = ProgramFile::inspect(path);
    if (program.kind == ProgramFile::Kind::Windows)
        m_wine->warmUp(path, program.machine == ProgramFile::Machine::X86, std::move(settingUp), std::move(setUpOver));
}

std::optional<QString> DetachedPrograms::checkWindowsProgram(const QString &path, ProgramFile::Machine machine,
                                                             Fault *fault) const
{
    return m_wine->check(path, machine == ProgramFile::Machine::X86, fault);
}
