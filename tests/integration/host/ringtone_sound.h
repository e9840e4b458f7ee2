#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryFile>
#include <QtEndian>
#include <QtTest>

#include <cmath>

#include <unistd.h>

namespace host_test {

// 44.1 kHz stereo 16-bit: a 440 Hz tone, or silence with amplitude 0.
inline void writeWav(const QString &path, double seconds, int amplitude) {
    const int frames = int(44100 * seconds);
    QByteArray pcm;
    for (int i = 0; i < frames; ++i) {
        const auto sample = qToLittleEndian(qint16(amplitude * std::sin(2 * M_PI * 440 * i / 44100.0)));
        for (int channel = 0; channel < 2; ++channel)
            pcm.append(reinterpret_cast<const char *>(&sample), 2);
    }
    const auto u32 = [](quint32 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 4);
    };
    const auto u16 = [](quint16 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 2);
    };
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("RIFF" + u32(36 + quint32(pcm.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(2) + u32(44100) +
               u32(44100 * 4) + u16(4) + u16(16) + "data" + u32(quint32(pcm.size())) + pcm);
}

// What reaches an output, read from its monitor in blocks of 50 ms of sound (the sink's own
// clock, so the measure does not depend on how busy the machine is).
class MonitorRecorder {
public:
    static constexpr int kRate = 8000, kBlock = kRate / 20;

    explicit MonitorRecorder(const QString &sink) {
        parec_.start(QStringLiteral("parec"), {QStringLiteral("--device=%1.monitor").arg(sink), QStringLiteral("--raw"),
                                               QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                                               QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    }
    ~MonitorRecorder() {
        parec_.kill();
        parec_.waitForFinished(3000);
    }

    // One flag per whole block received so far: true when it holds sound.
    const QList<bool> &blocks() {
        pending_ += parec_.readAllStandardOutput();
        while (pending_.size() >= kBlock * 2) {
            int peak = 0;
            for (int i = 0; i < kBlock; ++i)
                peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pending_.constData() + 2 * i))));
            blocks_.append(peak > 1000);
            pending_.remove(0, kBlock * 2);
        }
        return blocks_;
    }

    int count() { return int(blocks().size()); }
    // Blocks with sound since the first one, all of them in a row, up to the latest.
    int soundingRun() {
        const QList<bool> &all = blocks();
        const qsizetype first = all.indexOf(true);
        if (first < 0)
            return 0;
        const qsizetype gap = all.indexOf(false, first);
        return gap < 0 ? int(all.size() - first) : -1; // -1: the sound broke off
    }
    bool lastBlocksSilent(int n) {
        const QList<bool> &all = blocks();
        return all.size() >= n && !all.mid(all.size() - n).contains(true);
    }

private:
    QProcess parec_;
    QByteArray pending_;
    QList<bool> blocks_;
};

// What the process writes to its standard error meanwhile (the host's diagnostic lines go there),
// kept in a file so that no writer waits on the test; handed on to the real standard error at the end.
class StandardErrorLines {
public:
    StandardErrorLines() {
        if (!file_.open())
            return;
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorLines() {
        if (saved_ < 0)
            return;
        const QByteArray all = text();
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        if (!all.isEmpty() && ::write(STDERR_FILENO, all.constData(), size_t(all.size())) < 0)
            return;
    }
    StandardErrorLines(const StandardErrorLines &) = delete;
    StandardErrorLines &operator=(const StandardErrorLines &) = delete;

    QByteArray text() {
        QFile read(file_.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }
    // The lines that hold the text.
    QStringList linesWith(const QString &part) {
        QStringList result;
        for (const QString &line : QString::fromUtf8(text()).split(QLatin1Char('\n')))
            if (line.contains(part))
                result << line;
        return result;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace host_test
