/*
 * Shows a wrapped warning text in a rounded amber box. The dark flag is set once at construction
 * and picks both the label colour and the painted fill and outline, so a theme change needs a new
 * notice.
 */
#include "Features/auth_feature/presentation/widgets/credential_store_notice.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace signin;

CredentialStoreNotice::CredentialStoreNotice(bool dark, QWidget *parent) : QWidget(parent), dark_(dark) {
    setObjectName(QStringLiteral("credentialStoreNotice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    label_ =
        plainLabel(signin::text("Secure storage is not available on this computer: passwords, remember-me and saved "
                                "accounts are kept only until Kivora closes.",
                                "التخزين الآمن غير متاح على هذا الجهاز: تُحفظ كلمات المرور وخيار تذكرني والحسابات "
                                "المحفوظة حتى إغلاق Kivora فقط."),
                   typeface(13, QFont::Medium), dark ? rgb(0xFDE68A) : rgb(0x92400E), this);
    label_->setWordWrap(true);
    row->addWidget(label_);
    // Maximum makes the height hint the upper limit, so the notice takes no spare vertical space
    // from its neighbours.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QString CredentialStoreNotice::text() const { return label_->text(); }

void CredentialStoreNotice::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(dark_ ? withOpacity(rgb(0xF59E0B), 0.5) : rgb(0xFCD34D), 1));
    painter.setBrush(dark_ ? withOpacity(rgb(0xF59E0B), 0.12) : rgb(0xFFFBEB));
    // The half-pixel inset centres the one-pixel outline on the pixel grid and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
