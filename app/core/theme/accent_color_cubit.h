#pragma once

#include "core/utils/cubit.h"

#include <QColor>
#include <QCoroTask>

class SharedPref;

// The accent colour, always one of AccentColors. Read from the preference store once, when
// created; afterwards the store is only written.
class AccentColorCubit : public Cubit<QColor> {
    Q_OBJECT
public:
    static inline const QString accentKey = QStringLiteral("appearance_accent_color");

    // Uses the process-wide store.
    explicit AccentColorCubit(QObject *parent = nullptr);
    AccentColorCubit(SharedPref &store, QObject *parent = nullptr);

    static QColor initialColor(const SharedPref &store);

    // Stores index unchanged, waits for the write, then shows its colour (the default one for an
    // index outside the list).
    QCoro::Task<void> setAccentColorIndex(qint64 index);

    // The index of the current colour in the accent list; 0 when it is not in the list.
    int currentIndex() const;

private:
    SharedPref &store_;
};
