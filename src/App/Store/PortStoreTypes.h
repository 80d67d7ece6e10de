#pragma once

// The small values of the panel's state that the store holds: which screen is shown, the
// chosen list segment, a pending kill confirmation and the toast on show.

#include "SettingsTypes.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace TideWarden {

// The panel's screen: the list, or the detail screen of one listener by its id.
class Route
{
public:
    static Route list() { return Route(); }
    static Route detail(QString id) { return Route(std::move(id)); }

    bool isList() const { return !m_detailID; }
    bool isDetail() const { return m_detailID.has_value(); }
    // The listener id of a detail screen; none for the list.
    const std::optional<QString> &detailID() const { return m_detailID; }

    friend bool operator==(const Route &, const Route &) = default;

private:
    Route() = default;
    explicit Route(QString id) : m_detailID(std::move(id)) {}

    std::optional<QString> m_detailID;
};

enum class Segment { all, projects, services };

template <> struct CaseNames<Segment>
{
    static constexpr std::array<std::u16string_view, 3> names{u"all", u"projects", u"services"};
    static constexpr bool listable = true;
};

// A kill waiting for the user's confirmation: one listener by its id, with whether the
// command was a forced kill, or every development server at once.
class KillRequest
{
public:
    enum class Kind { single, all };

    static KillRequest single(QString id, bool force)
    {
        return {Kind::single, std::move(id), force};
    }
    static KillRequest all() { return {Kind::all, {}, false}; }

    Kind kind() const { return m_kind; }
    // Empty and false for `all`.
    const QString &id() const { return m_id; }
    bool force() const { return m_force; }

    friend bool operator==(const KillRequest &, const KillRequest &) = default;

private:
    KillRequest(Kind kind, QString id, bool force)
        : m_kind(kind), m_id(std::move(id)), m_force(force)
    {
    }

    Kind m_kind;
    QString m_id;
    bool m_force;
};

// A transient message, optionally with an Undo. It has no equality: every toast shown is
// a new one, told apart by its id.
struct Toast
{
    QUuid id = QUuid::createUuid();
    QString text;
    std::function<void()> undo; // empty: no Undo
};

} // namespace TideWarden
