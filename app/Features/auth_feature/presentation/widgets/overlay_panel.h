#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// A modal panel over the whole window: a dimming barrier (a click on it closes the panel) and the
// content centred or docked at the bottom. Escape closes it too. It deletes itself once closed.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    enum class Placement { centre, bottom };

    // anchor: any widget of the window to cover. content: shown on the barrier, owned by the panel.
    OverlayPanel(QWidget *anchor, QWidget *content, Placement placement = Placement::centre);

    // Shows the panel and gives the content focus.
    void present();
    // Closes the panel; closed() then tells whether it was dismissed (barrier, Escape) rather than by a button.
    void dismiss(bool byButton);
    QWidget *content() const { return content_; }

    // The open panels of the window holding widget, topmost last.
    static QList<OverlayPanel *> openPanels(const QWidget *widget);

Q_SIGNALS:
    void closed(bool byButton);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *content_;
    Placement placement_;
    bool closing_ = false;
};
