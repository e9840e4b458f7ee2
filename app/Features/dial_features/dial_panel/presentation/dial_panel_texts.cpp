/*
 * Turns the panel's enums and notices into words and colours. noticeText() and audioMarkText()
 * select a phrase by kind, and pick() reduces a two-language phrase to the language of the given
 * widget. For some kinds the reason comes from problemWords(), and otherwise from the notice's
 * detail, whose meaning depends on the kind: an error text, typed digits or a device label. The
 * colour functions switch over the same enums, so a new enumerator needs a case in both the text
 * and the colour function.
 */
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"

#include "core/localization/l10n.h"
#include "core/utils/bidi_text.h"

namespace dial_texts {

namespace {

// warningOrange equals DialPanelLook::orange, while errorRed is a darker red than
// DialPanelLook::red (EF 44 44). These are separate constants, so changing one set does not change
// the other.
const QColor warningOrange(0xFF, 0x98, 0x00);
const QColor errorRed(0xD3, 0x2F, 0x2F);

QString withDetail(const QString &prefix, const QString &detail) { return prefix + detail; }

// Why typed digits did not reach the far end, in words.
Bilingual digitsNotSentWords(DtmfNotSentCause cause) {
    // These are whole sentences with their own full stop, because digitsNotSentText() closes the
    // digits with a stop before adding them; the problemWords() phrases are fragments.
    switch (cause) {
    case DtmfNotSentCause::callNotUp:
        return {u"The call is not connected yet.", u"المكالمة غير متصلة بعد."};
    case DtmfNotSentCause::noConnection:
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enum.
        break;
    case DtmfNotSentCause::noAnswer:
        return {u"The other side did not answer.", u"لم يرد الطرف الآخر."};
    case DtmfNotSentCause::refused:
        return {u"The other side did not accept them.", u"لم يقبلها الطرف الآخر."};
    case DtmfNotSentCause::slowAnswer:
        return {u"The other side answered too slowly to send them in time.",
                u"تأخر رد الطرف الآخر فتعذر إرسالها في وقتها."};
    }
    return {u"No connection to the phone server.", u"لا يوجد اتصال بخادم الهاتف."};
}

// Why, in words: the problem where one is named, else the notice's own detail.
QString reasonOf(const QWidget *context, const DialPanelNotice &notice) {
    // A named problem wins over the detail, even when both are set: busy with the detail "x" gives
    // "the line is busy", and none with that detail gives "x".
    return notice.problem == CallProblem::none ? notice.detail : pick(context, problemWords(notice.problem));
}

} // namespace

// The phrases are fragments without a full stop, written to follow a prefix such as "Transfer
// failed: "; a caller that adds another sentence supplies the stop itself.
Bilingual problemWords(CallProblem problem) {
    switch (problem) {
    case CallProblem::busy:
        return {u"the line is busy", u"الخط مشغول"};
    case CallProblem::declined:
        return {u"the other side declined", u"رفض الطرف الآخر"};
    case CallProblem::notFound:
        return {u"the number does not exist", u"الرقم غير موجود"};
    case CallProblem::unreachable:
        return {u"the other side cannot be reached now", u"تعذر الوصول إلى الطرف الآخر الآن"};
    case CallProblem::noAnswer:
        return {u"no answer in time", u"لم يصل رد في الوقت المحدد"};
    case CallProblem::stoppedAnswering:
        return {u"the other side stopped answering", u"توقف الطرف الآخر عن الرد"};
    case CallProblem::notSupported:
        return {u"the other phone does not support it", u"هاتف الطرف الآخر لا يدعم ذلك"};
    case CallProblem::callGone:
        return {u"the other side no longer has the call", u"لم تعد المكالمة قائمة لدى الطرف الآخر"};
    case CallProblem::noConnection:
        return {u"no connection to the phone server", u"لا يوجد اتصال بخادم الهاتف"};
    case CallProblem::serverFailed:
        return {u"the phone server could not do it", u"تعذر على خادم الهاتف تنفيذ ذلك"};
    case CallProblem::refused:
        return {u"the other side refused it", u"رفض الطرف الآخر ذلك"};
    case CallProblem::notNow:
        return {u"the call cannot take it now", u"لا يمكن تنفيذ ذلك في المكالمة الآن"};
    case CallProblem::none:
        break;
    }
    // Empty strings rather than null pointers, so callers can convert the result like the other
    // phrases.
    return {u"", u""};
}

// Takes the language as a flag, so it needs no widget. With the digits 12#, noAnswer and true, the
// words read "Digits not sent: 12#. The other side did not answer."
QString digitsNotSentText(const QString &digits, DtmfNotSentCause cause, bool english) {
    const Bilingual lead{u"Digits not sent: ", u"لم تُرسل الأرقام: "};
    const Bilingual why = digitsNotSentWords(cause);
    // Digits, "*" and "#" read left to right in either language.
    return QString::fromUtf16(english ? lead.english : lead.arabic) + ltrIsolated(digits) + QStringLiteral(". ") +
           QString::fromUtf16(english ? why.english : why.arabic);
}

// Both languages become QStrings before L10n chooses between them, so a call costs two
// conversions.
QString pick(const QWidget *context, Bilingual text) {
    return L10n::text(context, QString::fromUtf16(text.english), QString::fromUtf16(text.arabic));
}

// The kind decides which other fields count: problem, detail and dtmfCause matter just where a
// case reads them, and emptyNumber, for instance, ignores all three.
QString noticeText(const QWidget *context, const DialPanelNotice &notice) {
    switch (notice.kind) {
    case DialPanelNoticeKind::emptyNumber:
        return pick(context, {u"Please enter a number", u"يرجى إدخال رقم"});
    case DialPanelNoticeKind::notRegistered:
        return pick(context, {u"Please register first!", u"يرجى التسجيل أولاً!"});
    case DialPanelNoticeKind::microphonePermission:
        return pick(context,
                    {u"Microphone permission is required for making calls", u"إذن الميكروفون مطلوب لإجراء المكالمات"});
    // Uses the detail directly and does not look at problem; answerFailed does the same.
    case DialPanelNoticeKind::microphoneFailed:
        return withDetail(pick(context, {u"Failed to access microphone: ", u"فشل الوصول إلى الميكروفون: "}),
                          notice.detail);
    case DialPanelNoticeKind::noStreamWhileAnswering:
        return pick(context, {u"Failed to access microphone", u"فشل الوصول إلى الميكروفون"});
    case DialPanelNoticeKind::answerFailed:
        return withDetail(pick(context, {u"Failed to answer call: ", u"فشل الرد على المكالمة: "}), notice.detail);
    // Cannot go through reasonOf(), which would translate the problem: busy gives "Call failed:
    // the line is busy" under an Arabic interface too.
    case DialPanelNoticeKind::callFailed:
        // English in both languages, its reason too.
        return withDetail(QStringLiteral("Call failed: "),
                          notice.problem == CallProblem::none
                              ? notice.detail
                              : QString::fromUtf16(problemWords(notice.problem).english));
    case DialPanelNoticeKind::callEnded:
        return withDetail(pick(context, {u"Call ended: ", u"انتهت المكالمة: "}), reasonOf(context, notice));
    case DialPanelNoticeKind::noCallToTransfer:
        return pick(context, {u"No active call to transfer", u"لا توجد مكالمة نشطة للتحويل"});
    // The detail is the entire message, with no prefix and no translation.
    case DialPanelNoticeKind::firewall:
        return notice.detail;
    case DialPanelNoticeKind::transferFailed:
        return withDetail(pick(context, {u"Transfer failed: ", u"فشل التحويل: "}), reasonOf(context, notice));
    case DialPanelNoticeKind::spyBusy:
        return QStringLiteral("Cannot start spy: a call is already active.");
    case DialPanelNoticeKind::spyNotRegistered:
        return QStringLiteral("SIP not registered — cannot spy.");
    case DialPanelNoticeKind::finishCurrentCall:
        // The reason is a fragment, so the added sentence begins with the stop that closes it:
        // "Hold failed: no answer in time. The customer still hears you."
        return pick(context, {u"Finish the current call first", u"أنهِ المكالمة الحالية أولاً"});
    case DialPanelNoticeKind::holdFailed:
        // What the refusal means for the customer, which the agent must not have to work out.
        return withDetail(pick(context, {u"Hold failed: ", u"فشل وضع المكالمة في الانتظار: "}),
                          reasonOf(context, notice)) +
               pick(context, {u". The customer still hears you.", u". ما زال العميل يسمعك."});
    case DialPanelNoticeKind::resumeFailed:
        return withDetail(pick(context, {u"Resume failed: ", u"فشل استئناف المكالمة: "}), reasonOf(context, notice)) +
               pick(context, {u". The customer is still on hold.", u". ما زال العميل في الانتظار."});
    // For this kind detail holds the typed digits, and the reason travels in dtmfCause, not in
    // problem.
    case DialPanelNoticeKind::digitsNotSent:
        return digitsNotSentText(notice.detail, notice.dtmfCause, L10n::isEnglish(context));
    case DialPanelNoticeKind::microphoneStandIn:
        // A device's label is the sound server's text, in whichever script it came.
        return withDetail(pick(context, {u"The call uses another microphone: ", u"المكالمة تستخدم ميكروفوناً آخر: "}),
                          firstStrongIsolated(notice.detail));
    case DialPanelNoticeKind::soundServerNotAnswering:
        return pick(context, {u"The computer's sound service is not responding: no microphone or speaker can be used",
                              u"خدمة الصوت في الجهاز لا تستجيب: لا يمكن استخدام الميكروفون أو السماعة"});
    case DialPanelNoticeKind::soundServerAbsent:
        return pick(context, {u"The computer's sound service is not running: no microphone or speaker can be used",
                              u"خدمة الصوت في الجهاز لا تعمل: لا يمكن استخدام الميكروفون أو السماعة"});
    }
    // A kind outside the enum falls back to its bare detail.
    return notice.detail;
}

std::optional<SymbolIcon> noticeIcon(DialPanelNoticeKind kind) {
    // The warning sign that used to lead the text, drawn from the SVG icons: no text may need an emoji font.
    if (kind == DialPanelNoticeKind::notRegistered)
        return SymbolIcon::warning;
    // The remaining kinds have no icon, so a caller must test the optional before using it.
    return std::nullopt;
}

// Kinds are listed one by one without a default, so compilers can point out a new one that has no
// colour. The two registration notices differ: notRegistered is orange, spyNotRegistered red.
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
    case DialPanelNoticeKind::soundServerNotAnswering:
    case DialPanelNoticeKind::soundServerAbsent:
        return errorRed;
    }
    return errorRed;
}

// state is read for standInMicrophone alone, where the device label follows the prefix; the other
// marks have fixed words.
QString audioMarkText(const QWidget *context, CallAudioMark mark, const DialPanelState &state) {
    switch (mark) {
    case CallAudioMark::soundServerNotAnswering:
        return pick(context, {u"Sound service not responding: the call has no sound",
                              u"خدمة الصوت لا تستجيب: لا صوت في المكالمة"});
    case CallAudioMark::soundServerAbsent:
        return pick(context,
                    {u"Sound service not running: the call has no sound", u"خدمة الصوت لا تعمل: لا صوت في المكالمة"});
    case CallAudioMark::noMicrophone:
        return pick(context, {u"No microphone: the customer hears nothing", u"لا يوجد ميكروفون: العميل لا يسمع شيئاً"});
    case CallAudioMark::standInMicrophone:
        return pick(context, {u"Another microphone: ", u"ميكروفون آخر: "}) +
               firstStrongIsolated(state.callAudio.standInLabel);
    case CallAudioMark::farEndUnheard:
        return pick(context, {u"No speaker: you cannot hear the customer", u"لا توجد سماعة: لا يمكنك سماع العميل"});
    case CallAudioMark::holdRefused:
        return pick(context, {u"Not on hold: the customer still hears you", u"ليست في الانتظار: ما زال العميل يسمعك"});
    case CallAudioMark::resumeRefused:
        return pick(context,
                    {u"Still on hold: the customer hears nothing", u"ما زالت في الانتظار: العميل لا يسمع شيئاً"});
    }
    // A mark outside the enum gives a null string, which isEmpty() reports as empty.
    return QString();
}

// A line's colour can differ from the bar's for the same event: holdRefused is orange here, but
// holdFailed is red in noticeColor().
QColor audioMarkColor(CallAudioMark mark) {
    // Orange where the customer still hears the agent, if not as chosen; red where a side hears nothing.
    switch (mark) {
    case CallAudioMark::standInMicrophone:
    case CallAudioMark::holdRefused:
        return warningOrange;
    case CallAudioMark::soundServerNotAnswering:
    case CallAudioMark::soundServerAbsent:
    case CallAudioMark::noMicrophone:
    case CallAudioMark::farEndUnheard:
    case CallAudioMark::resumeRefused:
        break;
    }
    return errorRed;
}

} // namespace dial_texts
