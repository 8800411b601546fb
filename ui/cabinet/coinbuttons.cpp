/*
 * Picks the button of a layout that takes the coin and the one that takes the note, as an index
 * into the list. Each search makes whole passes from the strongest sign to the weakest, so a weak
 * match early in the list cannot beat a stronger one further on. Both return -1 when no pass
 * matches.
 */
#include "ui/cabinet/coinbuttons.h"

namespace coinbuttons {

namespace {

bool coinLike(const ButtonSlot& b, const IsCoinSwitch& isCoinSwitch)
{
    // The callable may be empty, so it is tested before the call, and a negative switch number is
    // never looked up.
    return b.coin || (b.switchNumber >= 0 && isCoinSwitch && isCoinSwitch(b.switchNumber));
}

QString captionFor(const ButtonSlot& b, const CaptionOf& caption)
{
    return normalised(caption ? caption(b) : b.caption);
}

} // namespace

QString normalised(const QString& caption)
{
    // " 100 P " becomes "100p", so spacing and case do not matter when captions are compared.
    return caption.simplified().remove(QLatin1Char(' ')).toLower();
}

int coinButton(const std::vector<ButtonSlot>& buttons, const std::string& system,
               const IsCoinSwitch& isCoinSwitch, const CaptionOf& caption)
{
    const int n = static_cast<int>(buttons.size());
    auto at = [&buttons](int i) -> const ButtonSlot& { return buttons[static_cast<std::size_t>(i)]; };
    for (int i = 0; i < n; ++i)
        if (at(i).shortcut == 48) // the digit 0 key
            return i;
    for (int i = 0; i < n; ++i)
        if (at(i).coin && at(i).coinIndex >= 0)
            return i;
    for (int i = 0; i < n; ++i) {
        if (!coinLike(at(i), isCoinSwitch))
            continue;
        const QString c = captionFor(at(i), caption);
        if (c == QStringLiteral("\u00a31") || c == QStringLiteral("\u00a31.00") || c == QLatin1String("100p"))
            return i;
    }
    int first = -1, last = -1, preferred = -1;
    if (system == "MPU4")
        first = 40, last = 47, preferred = 47;
    else if (system == "IMPACT" || system == "IMPACTVIDEO")
        first = 72, last = 79, preferred = 72;
    if (preferred < 0)
        return -1;
    // The preferred switch is sought through the whole list first: on MPU4 a button on switch 47
    // beats an earlier one on 40. Failing that, the first in list order within 40 to 47 is taken.
    for (int i = 0; i < n; ++i)
        if (at(i).switchNumber == preferred)
            return i;
    for (int i = 0; i < n; ++i)
        if (at(i).switchNumber >= first && at(i).switchNumber <= last)
            return i;
    return -1;
}

int noteButton(const std::vector<ButtonSlot>& buttons, const IsCoinSwitch& isCoinSwitch,
               const CaptionOf& caption)
{
    const int n = static_cast<int>(buttons.size());
    auto at = [&buttons](int i) -> const ButtonSlot& { return buttons[static_cast<std::size_t>(i)]; };
    for (int i = 0; i < n; ++i)
        if (at(i).coin && (at(i).coinIndex == 32 || at(i).coinIndex == 49 || at(i).coinIndex == 61))
            return i;
    for (int i = 0; i < n; ++i) {
        if (!coinLike(at(i), isCoinSwitch))
            continue;
        const QString c = captionFor(at(i), caption);
        if (c == QStringLiteral("\u00a320") || c == QStringLiteral("\u00a320.00"))
            return i;
    }
    return -1;
}

} // namespace coinbuttons
