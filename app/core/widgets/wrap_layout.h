#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows that wrap onto the next line when the width runs out. Within a row the
// items are pushed to both ends (a lone item keeps to the start edge), centred or kept to the start; `spacing` is the
// least gap between items of a row and `runSpacing` the gap between rows. Follows the layout direction.
class WrapLayout : public QLayout {
public:
    enum class RowAlignment { spread, centre, start };

    explicit WrapLayout(int spacing, int runSpacing, QWidget *parent = nullptr,
                        RowAlignment alignment = RowAlignment::spread);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect when apply is set; returns the height the rows take.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int spacing_;
    int runSpacing_;
    RowAlignment alignment_;
};
