#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>

// Pieces of the CRM list tables and grids.
namespace crm_list {

// A one-line label that elides its text to its width; the full text is its tooltip and "fullText".
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString &text, QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    void keepLeastWidth();

    QString full_;
};

// A letter on the green gradient, square with rounded corners or round.
QLabel *initialSquare(const QString &initial, int side, QWidget *parent, bool round);
// The spinner under a list while a further page loads.
QWidget *smallSpinner(QWidget *parent);
// A table row or header: odd rows shaded, a rule under each.
QFrame *tableLine(const QString &name, bool shaded, bool header, QWidget *parent);

} // namespace crm_list
