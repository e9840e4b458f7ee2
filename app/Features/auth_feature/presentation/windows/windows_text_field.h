#pragma once

#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/style_transition.h"

#include <QWidget>

#include <optional>

class IconView;
class QLabel;
class QLineEdit;
class QValidator;

// The framed input of the sign-in form: focus, hover and error looks, a leading icon, an optional trailing
// item and an error row under the frame.
class WindowsTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint;
        SignInIcon leadingIcon = SignInIcon::building;
        bool hideText = false;
        Qt::InputMethodHints inputHints = Qt::ImhNone;
        QValidator *formatter = nullptr; // owned by the field
    };

    WindowsTextField(bool dark, Options options, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return edit_; }
    QString text() const;
    void setText(const QString &text);
    void setHideText(bool hide);
    void setErrorText(const std::optional<QString> &error);
    bool hasError() const { return hasError_; }
    bool isFieldFocused() const { return focused_; }
    bool isFieldHovered() const { return hovered_; }

    struct Look {
        QColor border;
        qreal borderWidth = 1.5;
        QColor fill;
        QColor glow;
        QColor icon;
        bool operator==(const Look &) const = default;
        static Look lerp(const Look &a, const Look &b, double t);
    };
    // What the frame shows for the given flags.
    static Look lookFor(bool dark, bool hasError, bool focused, bool hovered);

Q_SIGNALS:
    // Every edit, after the formatter.
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Frame;
    void refreshLook();

    bool dark_;
    Frame *frame_;
    QLineEdit *edit_;
    IconView *leadingIcon_;
    QWidget *errorRow_;
    QLabel *errorLabel_;
    bool focused_ = false;
    bool hovered_ = false;
    bool hasError_ = false;
};
