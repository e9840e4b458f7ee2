#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"
#include "core/widgets/symbol_icon.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

// Every text of the dial panel's views in one table. Texts given in one language only are shown in
// that language whatever the UI language is.
namespace dial_texts {

struct Bilingual {
    const char16_t *english;
    const char16_t *arabic;
};

// english or arabic by the language of context.
QString pick(const QWidget *context, Bilingual text);

// A call's or request's problem in words (empty for none).
Bilingual problemWords(CallProblem problem);
// The bar that names typed digits the far end did not get, and why; in English or else Arabic.
QString digitsNotSentText(const QString &digits, DtmfNotSentCause cause, bool english);

// Dial view.
inline constexpr Bilingual numberHint{u"Tap to type or paste number", u"اضغط للكتابة أو لصق الرقم"};
inline constexpr char16_t compactNumberHint[] = u"Tap to type";
inline constexpr Bilingual keyboardHint{u"Type • Click to edit • Use paste button",
                                        u"اكتب • انقر للتحرير • استخدم زر اللصق"};
inline constexpr char16_t narrowKeyboardHint[] = u"Type or paste";
inline constexpr char16_t paste[] = u"Paste";

// Incoming-call cards (English only).
inline constexpr char16_t incomingCall[] = u"Incoming Call";
inline constexpr char16_t decline[] = u"Decline";
inline constexpr char16_t accept[] = u"Accept";
inline constexpr char16_t unknown[] = u"Unknown";
inline constexpr char16_t customer[] = u"Customer";

// In-call views.
inline constexpr Bilingual ringingHeader{u"Incoming Call", u"مكالمة واردة"};
inline constexpr Bilingual connectingHeader{u"Connecting...", u"جاري الاتصال..."};
inline constexpr Bilingual onHoldHeader{u"On Hold", u"في الانتظار"};
inline constexpr Bilingual mute{u"Mute", u"كتم"};
inline constexpr Bilingual unmute{u"Unmute", u"إلغاء الكتم"};
inline constexpr Bilingual keypad{u"Keypad", u"لوحة المفاتيح"};
inline constexpr Bilingual hold{u"Hold", u"انتظار"};
inline constexpr Bilingual resume{u"Resume", u"استئناف"};
inline constexpr char16_t transfer[] = u"Transfer";
inline constexpr Bilingual hide{u"Hide", u"إخفاء"};
inline constexpr char16_t createLead[] = u"Create Lead";
inline constexpr char16_t editLead[] = u"Edit Lead";
inline constexpr char16_t addCallLog[] = u"Add Call Log";
inline constexpr char16_t whatsApp[] = u"WhatsApp";

// Transfer dialog.
inline constexpr Bilingual transferTitle{u"Transfer Call", u"تحويل المكالمة"};
inline constexpr Bilingual transferSubtitle{u"Choose transfer type", u"اختر نوع التحويل"};
inline constexpr Bilingual blindTab{u"Blind", u"عمياء"};
inline constexpr Bilingual attendedTab{u"Attended", u"مرافقة"};
inline constexpr Bilingual blindHeading{u"Instant Transfer", u"تحويل فوري"};
inline constexpr Bilingual blindText{u"Transfer the call immediately without speaking to the recipient first. The "
                                     u"caller will be connected directly.",
                                     u"تحويل المكالمة فوراً دون التحدث إلى المستلم أولاً. سيتم توصيل المتصل مباشرة."};
inline constexpr Bilingual attendedHeading{u"Consultation Transfer", u"تحويل بالتشاور"};
inline constexpr Bilingual attendedText{
    u"Put the caller on hold and speak with the recipient first. Then complete or cancel the transfer.",
    u"ضع المتصل في الانتظار وتحدث مع المستلم أولاً. ثم أكمل أو ألغِ التحويل."};
inline constexpr Bilingual transferHint{u"Enter number to transfer to...", u"أدخل رقم التحويل..."};
inline constexpr Bilingual cancel{u"Cancel", u"إلغاء"};
inline constexpr Bilingual blindAction{u"Blind", u"عمياء"};
inline constexpr Bilingual attendedAction{u"Start Consultation", u"بدء التشاور"};
inline constexpr Bilingual enterNumber{u"Please enter a number", u"يرجى إدخال رقم"};

// Attended-transfer overlay (English only).
inline constexpr char16_t overlayLabel[] = u"ATTENDED TRANSFER";
inline constexpr char16_t overlayTitle[] = u"Consultation Call";
inline constexpr char16_t preparingTransfer[] = u"Preparing transfer...";
inline constexpr char16_t onHold[] = u"On Hold";
inline constexpr char16_t originalCaller[] = u"Original Caller";
inline constexpr char16_t overlayCancel[] = u"Cancel";
inline constexpr char16_t returnToCaller[] = u"Return to caller";
inline constexpr char16_t complete[] = u"Complete";
inline constexpr char16_t connectThem[] = u"Connect them";

// Listen-in view (English only).
inline constexpr char16_t spyChip[] = u"SPY";
inline constexpr char16_t establishingLink[] = u"ESTABLISHING SECURE LINK";
inline constexpr char16_t injecting[] = u"INJECTING…";
inline constexpr char16_t injectingIn[] = u"INJECTING IN ";
inline constexpr char16_t transmittingDtmf[] = u"TRANSMITTING DTMF";
inline constexpr char16_t live[] = u"LIVE • ";
inline constexpr char16_t spyActive[] = u"SPY ACTIVE";
inline constexpr char16_t targetLabel[] = u"TARGET";
inline constexpr char16_t extLabel[] = u"EXT";
inline constexpr char16_t injectNow[] = u"INJECT NOW";
inline constexpr char16_t resend[] = u"RESEND";
inline constexpr char16_t terminate[] = u"TERMINATE";

// The error view of a failed build.
inline constexpr char16_t errorTitle[] = u"An error occurred";

// The lines the call's views keep while the call's audio lacks something, and the colour of each.
QString audioMarkText(const QWidget *context, CallAudioMark mark, const DialPanelState &state);
QColor audioMarkColor(CallAudioMark mark);

// Floating bars: the words of a notice in the language of context, and its colour.
QString noticeText(const QWidget *context, const DialPanelNotice &notice);
QColor noticeColor(DialPanelNoticeKind kind);
// The icon a bar shows before the notice's words, if any.
std::optional<SymbolIcon> noticeIcon(DialPanelNoticeKind kind);

} // namespace dial_texts
