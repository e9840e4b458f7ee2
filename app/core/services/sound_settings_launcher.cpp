/*
 * Starts an external program detached from this process: Explorer with a settings address on
 * Windows, elsewhere the first entry of a fixed candidate list that is both found and started.
 */
#include "core/services/sound_settings_launcher.h"

#include "core/utils/print_line.h"

#include <QProcess>
#include <QStandardPaths>

QList<QStringList> SoundSettingsLauncher::linuxCandidates() {
    return {{QStringLiteral("pavucontrol"), QStringLiteral("--tab=4")},
            {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
            {QStringLiteral("kcmshell6"), QStringLiteral("kcm_pulseaudio")},
            {QStringLiteral("kcmshell5"), QStringLiteral("kcm_pulseaudio")}};
}

bool SoundSettingsLauncher::open() {
#ifdef Q_OS_WIN
    // The shell opens ms-settings: addresses; no GUI library is needed for that.
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QStringLiteral("ms-settings:privacy-microphone")});
#else
    QStringList tried;
    for (const QStringList &candidate : linuxCandidates()) {
        const QString program = QStandardPaths::findExecutable(candidate.constFirst());
        tried << candidate.constFirst();
        // mid(1) drops the program name and keeps its arguments, so {"pavucontrol", "--tab=4"} is
        // started with --tab=4 alone. A program that is found but does not start does not end the
        // loop; the next candidate gets its turn.
        if (!program.isEmpty() && QProcess::startDetached(program, candidate.mid(1)))
            return true;
    }
    printLine(QStringLiteral("[DesktopPermissionService] No sound settings program is installed (looked for ") +
              tried.join(QStringLiteral(", ")) + QStringLiteral("); open the desktop's sound settings by hand"));
    return false;
#endif
}
