#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"

#include "core/localization/l10n.h"
#include "core/utils/bidi_text.h"

namespace dial_texts {

namespace {

const QColor warningOrange(0xFF, 0x98, 0x00);
const QColor errorRed(0xD3, 0x2F, 0x2F);

QString withDetail(const QString &prefix, const QString &detail) { return prefix + detail; }

// The digits that did not go, and why in words; the SIP status stays in the log.
QString digitsNotSentText(const QWidget *context, const DialPanelNotice &notice) {
    Bilingual why{u"", u""};
    switch (notice.dtmfCause) {
    case DtmfNotSentCause::callNotUp:
        why = {u"The call is not connected yet.", u"المكالمة غير متصلة بعد."};
        break;
    case DtmfNotSentCause::noConnection:
        why = {u"No connection to the phone server.", u"لا يوجد اتصال بخادم الهاتف."};
        break;
    case DtmfNotSentCause::noAnswer:
        why = {u"The other side did not answer.", u"لم يرد الطرف الآخر."};
        break;
    case DtmfNotSentCause::refused:
        why = {u"The other side did not accept them.", u"لم يقبلها الطرف الآخر."};
        break;
    }
    // Digits, "*" and "#" read left to right in either language.
    return pick(context, {u"Digits not sent: ", u"لم تُرسل الأرقام: "}) + ltrIsolated(notice.detail) +
           QStringLiteral(". ") + pick(context, why);
}

} // namespace

QString pick(const QWidget *context, Bilingual text) {
    return L10n::text(context, QString::fromUtf16(text.english), QString::fromUtf16(text.arabic));
}

QString noticeText(const QWidget *context, const DialPanelNotice &notice) {
    switch (notice.kind) {
    case DialPanelNoticeKind::emptyNumber:
        return pick(context, {u"Please enter a number", u"يرجى إدخال رقم"});
    case DialPanelNoticeKind::notRegistered:
        return pick(context, {u"Please register first!", u"يرجى التسجيل أولاً!"});
    case DialPanelNoticeKind::microphonePermission:
        return pick(context,
                    {u"Microphone permission is required for making calls", u"إذن الميكروفون مطلوب لإجراء المكالمات"});
    case DialPanelNoticeKind::microphoneFailed:
        return withDetail(pick(context, {u"Failed to access microphone: ", u"فشل الوصول إلى الميكروفون: "}),
                          notice.detail);
    case DialPanelNoticeKind::noStreamWhileAnswering:
        return pick(context, {u"Failed to access microphone", u"فشل الوصول إلى الميكروفون"});
    case DialPanelNoticeKind::answerFailed:
        return withDetail(pick(context, {u"Failed to answer call: ", u"فشل الرد على المكالمة: "}), notice.detail);
    case DialPanelNoticeKind::callFailed:
        return withDetail(QStringLiteral("Call failed: "), notice.detail);
    case DialPanelNoticeKind::callEnded:
        return withDetail(pick(context, {u"Call ended: ", u"انتهت المكالمة: "}), notice.detail);
    case DialPanelNoticeKind::noCallToTransfer:
        return pick(context, {u"No active call to transfer", u"لا توجد مكالمة نشطة للتحويل"});
    case DialPanelNoticeKind::firewall:
        return notice.detail;
    case DialPanelNoticeKind::transferFailed:
        return withDetail(pick(context, {u"Transfer failed: ", u"فشل التحويل: "}), notice.detail);
    case DialPanelNoticeKind::spyBusy:
        return QStringLiteral("Cannot start spy: a call is already active.");
    case DialPanelNoticeKind::spyNotRegistered:
        return QStringLiteral("SIP not registered — cannot spy.");
    case DialPanelNoticeKind::finishCurrentCall:
        return pick(context, {u"Finish the current call first", u"أنهِ المكالمة الحالية أولاً"});
    case DialPanelNoticeKind::holdFailed:
        return withDetail(pick(context, {u"Hold failed: ", u"فشل وضع المكالمة في الانتظار: "}), notice.detail);
    case DialPanelNoticeKind::resumeFailed:
        return withDetail(pick(context, {u"Resume failed: ", u"فشل استئناف المكالمة: "}), notice.detail);
    case DialPanelNoticeKind::digitsNotSent:
        return digitsNotSentText(context, notice);
    case DialPanelNoticeKind::microphoneStandIn:
        // A device's label is the sound server's text, in whichever script it came.
        return withDetail(pick(context, {u"The call uses another microphone: ", u"المكالمة تستخدم ميكروفوناً آخر: "}),
                          firstStrongIsolated(notice.detail));
    }
    return notice.detail;
}

std::optional<SymbolIcon> noticeIcon(DialPanelNoticeKind kind) {
    // The warning sign that used to lead the text, drawn from the SVG icons: no text may need an emoji font.
    if (kind == DialPanelNoticeKind::notRegistered)
        return SymbolIcon::warning;
    return std::nullopt;
}

QColor noticeColor(DialPanelNoticeKind kind) {
    switch (kind) {
    case DialPanelNoticeKind::emptyNumber:
    case DialPanelNoticeKind::notRegistered:
    case DialPanelNoticeKind::noCallToTransfer:
    case DialPanelNoticeKind::firewall:
    case DialPanelNoticeKind::spyBusy:
    case DialPanelNoticeKind::microphoneStandIn:
        return warningOrange;
    case DialPanelNoticeKind::microphonePermission:
    case DialPanelNoticeKind::microphoneFailed:
    case DialPanelNoticeKind::noStreamWhileAnswering:
    case DialPanelNoticeKind::answerFailed:
    case DialPanelNoticeKind::callFailed:
    case DialPanelNoticeKind::callEnded:
    case DialPanelNoticeKind::transferFailed:
    case DialPanelNoticeKind::spyNotRegistered:
    case DialPanelNoticeKind::finishCurrentCall:
    case DialPanelNoticeKind::holdFailed:
    case DialPanelNoticeKind::resumeFailed:
    case DialPanelNoticeKind::digitsNotSent:
        return errorRed;
    }
    return errorRed;
}

} // namespace dial_texts
