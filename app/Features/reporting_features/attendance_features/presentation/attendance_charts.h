#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

// A ring of sections sized by value, from the top, clockwise, 2 px apart; a section of at least 6 % of the
// whole carries its share in white. The picture is kept until the sections, the size or the screen change.
class AttendanceRing : public QWidget {
public:
    struct Section {
        double value = 0;
        QColor colour;
        friend bool operator==(const Section &, const Section &) = default;
    };

    explicit AttendanceRing(QWidget *parent = nullptr);
    void setSections(QList<Section> sections);
    const QList<Section> &sections() const { return sections_; }
    // The share labels drawn, in section order; empty texts for sections too small to carry one.
    QStringList labels() const;
    QSize sizeHint() const override { return {2 * (holeRadius + ringWidth) + 8, 2 * (holeRadius + ringWidth) + 8}; }

    static constexpr int holeRadius = 56;
    static constexpr int ringWidth = 38;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Section> sections_;
    QPixmap cache_;
};

// A rounded bar on a faint track, filled from the start side by parts laid end to end (each a fraction of the
// length, clamped to 0..1). Kept as a picture until the parts, the size or the colours change.
class ShareBar : public QWidget {
public:
    struct Part {
        double fraction = 0;
        QColor colour;
        friend bool operator==(const Part &, const Part &) = default;
    };

    ShareBar(int thickness, QColor track, QWidget *parent = nullptr);
    void setParts(QList<Part> parts);
    const QList<Part> &parts() const { return parts_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Part> parts_;
    QColor track_;
    QPixmap cache_;
};
