// The control builder's rule for "TTabSet" nodes.
#include "forms/tabset.h"
#include "forms/text/node.h"

namespace dfm {

namespace {

// Matching is exact and case-sensitive, so "tsStandard", an empty text and an unknown name all end
// at Standard.
int styleNumber(const QString& s)
{
    if (s == QLatin1String("tsOwnerDraw"))
        return VclTabSet::OwnerDraw;
    if (s == QLatin1String("tsSoftTabs"))
        return VclTabSet::SoftTabs;
    if (s == QLatin1String("tsModernTabs"))
        return VclTabSet::ModernTabs;
    if (s == QLatin1String("tsModernPopout"))
        return VclTabSet::ModernPopout;
    return VclTabSet::Standard;
}

// Any text other than the three names gives Bottom, which is also the widget's initial
// tabPosition.
int positionNumber(const QString& s)
{
    if (s == QLatin1String("tpTop"))
        return VclTabSet::Top;
    if (s == QLatin1String("tpLeft"))
        return VclTabSet::Left;
    if (s == QLatin1String("tpRight"))
        return VclTabSet::Right;
    return VclTabSet::Bottom;
}

// Three names are tried first. Any other text is left to intProp, with 1, the number of
// DEFAULT_CHARSET, as its default.
int charsetNumber(const Node& n)
{
    const QString cs = n.stringProp("Font.Charset");
    if (cs == QLatin1String("ANSI_CHARSET"))
        return 0;
    if (cs == QLatin1String("DEFAULT_CHARSET"))
        return 1;
    if (cs == QLatin1String("SYMBOL_CHARSET"))
        return 2;
    return n.intProp("Font.Charset", 1);
}

// Folds the set into one bit per style, so order and duplicates do not matter: [fsBold,
// fsUnderline] gives 1 | 4 = 5. Unknown members add nothing.
int styleBits(const Node& n)
{
    int bits = 0;
    for (const QString& m : n.setProp("Font.Style")) {
        if (m == QLatin1String("fsBold"))
            bits |= 1;
        else if (m == QLatin1String("fsItalic"))
            bits |= 2;
        else if (m == QLatin1String("fsUnderline"))
            bits |= 4;
        else if (m == QLatin1String("fsStrikeOut"))
            bits |= 8;
    }
    return bits;
}

} // namespace

// The parent owns the returned widget through Qt's object tree; with a null parent the caller has
// to delete it.
VclTabSet* buildTabSet(const Node& n, QWidget* parent)
{
    auto* t = new VclTabSet(parent);
    // def covers two cases: the property is absent, or its text is no colour that parseVclColour
    // can read.
    auto colour = [&](const char* prop, std::int32_t def) {
        const std::string* v = n.findProp(prop);
        return v ? parseVclColour(*v, def) : def;
    };
    if (n.findProp("AutoScroll"))
        t->setAutoScroll(n.boolProp("AutoScroll", true));
    if (n.findProp("BackgroundColor"))
        t->setBackgroundColor(colour("BackgroundColor", kVclBtnFace));
    if (n.findProp("DitherBackground"))
        t->setDitherBackground(n.boolProp("DitherBackground", true));
    if (n.findProp("EndMargin"))
        t->setEndMargin(n.intProp("EndMargin", 5));
    // Font.Name decides whether the other Font values count: a node with only Font.Height never
    // reaches setTabFont. A missing height becomes -11, which is 11 x 72 / 96 = 8.25 and so 8
    // points.
    if (n.findProp("Font.Name")) {
        const QByteArray face = n.stringProp("Font.Name").toLatin1();
        t->setTabFont(tabSetFontFromForm(face.toStdString(), n.intProp("Font.Height", -11), charsetNumber(n),
                                         colour("Font.Color", kVclWindowText), styleBits(n)));
    }
    if (n.findProp("SelectedColor"))
        t->setSelectedColor(colour("SelectedColor", kVclBtnFace));
    if (n.findProp("ShrinkToFit"))
        t->setShrinkToFit(n.boolProp("ShrinkToFit", false));
    if (n.findProp("SoftTop"))
        t->setSoftTop(n.boolProp("SoftTop", false));
    if (n.findProp("StartMargin"))
        t->setStartMargin(n.intProp("StartMargin", 5));
    if (n.findProp("Style"))
        t->setStyle(styleNumber(n.stringProp("Style")));
    if (n.findProp("TabHeight"))
        t->setTabHeight(n.intProp("TabHeight", 20));
    if (n.findProp("TabPosition"))
        t->setTabPosition(positionNumber(n.stringProp("TabPosition")));
    // The tabs go in before TabIndex is applied, so the index is set against the full list and not
    // against tabs that do not exist yet.
    for (const QString& tab : n.listProp("Tabs.Strings"))
        t->addTab(tab);
    if (n.findProp("TabIndex"))
        t->setTabIndex(n.intProp("TabIndex", -1));
    if (n.findProp("UnselectedColor"))
        t->setUnselectedColor(colour("UnselectedColor", kVclWindow));
    return t;
}

} // namespace dfm
