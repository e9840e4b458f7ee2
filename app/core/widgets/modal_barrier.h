#pragma once

#include "core/widgets/overlay_layer.h"

#include <QColor>
#include <QPointer>

#include <optional>

class QDialog;
class QKeyEvent;

// A modal dialog's barrier over the whole window: it dims everything beneath (black at 50 % unless
// told otherwise), takes every click and key meant for the pages, and holds the dialog's card in its
// middle. The card stays a widget of the window, so it is drawn opaque in every theme and never
// becomes a window of its own that the desktop could show beside the page. A click on the barrier or
// Escape dismisses the card when the barrier allows it; the barrier goes when its card closes.
class ModalBarrier : public OverlayLayer {
    Q_OBJECT
public:
    // Where the card stands: in the middle of the window, or along its bottom edge at the window's full width
    // (the bottom sheet of the phone layout).
    enum class Placement { centred, bottomSheet };
    struct Options {
        qreal opacity = 0.5;
        bool dismissible = true;
        QString accessibleName; // read by screen readers for the barrier
        Placement placement = Placement::centred;
    };

    // Shows dialog over context's window as its card and opens it; a dismissal rejects it.
    static ModalBarrier *open(QDialog *dialog, const QWidget *context, Options options);
    static ModalBarrier *open(QDialog *dialog, const QWidget *context) { return open(dialog, context, Options{}); }
    // Shows dialog as open() does and waits, in a loop of its own, until it closes: its result, or none when
    // it went away unanswered (its window closed). Only for the small pickers whose callers take their answer
    // at once; never where a network answer is awaited. The caller keeps and deletes dialog.
    static std::optional<int> runModal(QDialog *dialog, const QWidget *context, Options options);
    // The barrier that holds card, if any.
    static ModalBarrier *of(const QWidget *card);
    // Gives a dialog the look of a card on a barrier: a background of its own colour in both themes, so
    // nothing of the page shows through, a thin border and round corners. The dialog needs an object name.
    static void styleCard(QDialog *dialog, const QColor &background, const QColor &border, int radius = 16);

    ModalBarrier(QWidget *host, QWidget *card, Options options);
    ~ModalBarrier() override;

    QWidget *card() const { return card_; }
    QColor barrierColour() const;

Q_SIGNALS:
    // A click on the barrier or Escape, while dismissible.
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hostResized() override { placeCard(); }

private:
    void placeCard();
    void closeBarrier();

    QPointer<QWidget> card_;
    Options options_;
    bool closing_ = false;
};
