#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <QtTest>

// A row of a test table that is to run at another scale than the process's own: Qt takes its scale once, at start,
// so the row runs again in a new process of the same test under that QT_SCALE_FACTOR.
namespace scaled_run {

inline QString ownScale() {
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR") : QStringLiteral("1");
}

// Runs the current row of function (of the test whose source is source, __FILE__) at scale when that is not the
// process's own, and fails the row with the child's output when the child fails. Answers whether it ran elsewhere:
// the row is then done here.
inline bool ranElsewhere(const QString &scale, const char *source, const char *function) {
    if (scale == ownScale())
        return false;
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QString::fromLocal8Bit(source),
               QString::fromLatin1(function) + QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag())});
    const bool finished = run.waitForFinished(150000);
    const QString output = QString::fromUtf8(run.readAll());
    [&] {
        QVERIFY2(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    }();
    return true;
}

} // namespace scaled_run
