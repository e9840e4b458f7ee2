#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QColor>
#include <QString>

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

// The error view of a failed build.
inline constexpr char16_t errorTitle[] = u"An error occurred";

// Floating bars: the words of a notice in the language of context, and its colour.
QString noticeText(const QWidget *context, const DialPanelNotice &notice);
QColor noticeColor(DialPanelNoticeKind kind);

} // namespace dial_texts
