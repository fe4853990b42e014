#pragma once

#include <QObject>

class QActionGroup;
class QMenu;

namespace keldrin {
class InterfaceLanguage;
}

namespace keldrin::config {

// View > Language: one radio item per installed language, in the order of
// their names (each caption the language's name, its tool tip the code), the
// language in use checked. The menu is filled again each time it opens, so a
// language file added or removed since shows.
class LanguageMenu final : public QObject {
    Q_OBJECT
public:
    // `menu` and `language` outlive this object.
    LanguageMenu(QMenu& menu, const InterfaceLanguage& language);

    void fill();

signals:
    void picked(const QString& code);

private:
    QMenu& menu_;
    const InterfaceLanguage& language_;
    QActionGroup* group_;
};

}  // namespace keldrin::config
