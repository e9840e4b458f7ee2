#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

#include <optional>

// A one-line label that cuts its text with an ellipsis at its width. Its text is a name, a number or a value
// from the server or a caller: shown as text, never as markup. "fullText" is the whole text, as tools reading
// the screen find it on every eliding label.
//
// Its size hint is the whole text; it shrinks to a letter and the ellipsis (or the whole text when shorter).
// It starts at the leading edge, so on the right in a right-to-left layout, and cuts at the end of the text
// in reading order, so an Arabic name keeps its beginning.
class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString fullText READ fullText WRITE setFullText)
public:
    // When the whole text is the tooltip: only while it is cut (a tooltip of the page's own then stays as it
    // is), or always, as a table's cells show each full value.
    enum class Tip { whenCut, always };

    explicit ElidedLabel(QWidget *parent = nullptr);
    ElidedLabel(const QString &text, QWidget *parent, Tip tip = Tip::whenCut);

    void setFullText(const QString &text);
    // For a layout that ignores its size hints (a table cell sized by stretch alone): its least width becomes
    // its minimum, so the column never squeezes it to a bare ellipsis.
    void holdLeastWidth();
    QString fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What the text and "W…" take in the label's font, measured once for each text and font: a table's rows
    // ask for their size hints many times over while they are laid out.
    struct Measure {
        QFont font;
        qreal full = 0;
        int least = 0;
    };
    const Measure &measure() const;
    // The indent the label draws its text with, on its aligned side.
    int textIndent() const;
    void elide();
    void keepLeastWidth();

    QString full_;
    mutable std::optional<Measure> measure_;
    Tip tip_ = Tip::whenCut;
    bool tipShown_ = false;
    bool holdsLeast_ = false;
};
