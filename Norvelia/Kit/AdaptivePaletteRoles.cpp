/*
 * Pins palette roles of a widget to adaptive colours through one child object that filters the
 * widget's events. Each call merges its roles into that child's list, and the whole list is
 * written over the widget's palette at once and again after every palette change. The appearance
 * is read from the widget's own palette each time, so callers need not say which one is current.
 */
#include "Norvelia/Kit/AdaptivePaletteRoles.h"

#include <QEvent>
#include <QList>
#include <QWidget>

#include <algorithm>

namespace Norvelia {

namespace {

// The roles held for one widget, kept as the widget's child so they go with it.
class AdaptiveRoleKeeper : public QObject {
public:
    explicit AdaptiveRoleKeeper(QWidget& widget)
        : QObject(&widget)
        , widget(widget)
    {
        widget.installEventFilter(this);
    }

    void hold(std::initializer_list<AdaptiveRole> newRoles)
    {
        for (const AdaptiveRole& held : newRoles) {
            // Role and group together are the key, so one role held for Disabled and for All makes
            // two entries. They are applied in list order: an All entry after a Disabled one
            // overwrites it.
            const auto same = std::find_if(roles.begin(), roles.end(), [&held](const AdaptiveRole& role) {
                return role.role == held.role && role.group == held.group;
            });
            if (same == roles.end())
                roles.append(held);
            else
                *same = held;
        }
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &widget && event->type() == QEvent::PaletteChange)
            apply();
        return false;
    }

private:
    // Setting a palette equal to the widget's own changes nothing, so the change this makes ends here.
    void apply()
    {
        QPalette palette = widget.palette();
        // Read before the held roles are written and once for all of them, so they agree on one
        // appearance.
        const Appearance appearance = appearanceShownBy(palette);
        for (const AdaptiveRole& held : std::as_const(roles))
            palette.setColor(held.group, held.role, held.color->resolved(appearance, held.alpha));
        widget.setPalette(palette);
    }

    QWidget& widget;
    QList<AdaptiveRole> roles;
};

AdaptiveRoleKeeper* keeperOf(const QWidget& widget)
{
    // The keeper has no Q_OBJECT macro, so qobject_cast could not find it.
    for (QObject* child : widget.children()) {
        if (auto* keeper = dynamic_cast<AdaptiveRoleKeeper*>(child))
            return keeper;
    }
    return nullptr;
}

}

void followAdaptiveColors(QWidget& widget, std::initializer_list<AdaptiveRole> roles)
{
    AdaptiveRoleKeeper* keeper = keeperOf(widget);
    if (!keeper)
        keeper = new AdaptiveRoleKeeper(widget);
    keeper->hold(roles);
}

void followAdaptiveColor(QWidget& widget, QPalette::ColorRole role, const AdaptiveColor& color, qreal alpha)
{
    followAdaptiveColors(widget, {{role, &color, alpha}});
}

}
