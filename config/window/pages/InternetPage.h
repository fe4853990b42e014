#pragma once

#include "config/window/pages/PolicyPage.h"
#include "shared/ContentCategories.h"

class QListWidget;
class QLineEdit;
class QStackedWidget;

namespace keldrin::config {

// "Internet" (sTabSheet3): a chooser (sListBox1) in front of three groups, the
// content filter (with the content filter editor's categories), the
// application white list and the web site white list; below them the monthly
// traffic limit and the internet hours.
class InternetPage final : public SwitchedPage {
    Q_OBJECT
public:
    explicit InternetPage(const PageServices& services, QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Internet"); }
    void load(const EditedPolicy& policy) override;
    void save(EditedPolicy& policy) const override;

    // The content filter editor's button states.
    const ContentState& contentCategories() const { return content_; }
    void setContentCategories(const ContentState& state) { content_ = state; }

private:
    PageServices services_;
    QListWidget* sListBox1_;
    QStackedWidget* groups_;
    QListWidget* ProgsInetList_;
    QLineEdit* webedit_;
    QListWidget* InetWhiteList_;
    ContentState content_{};
};

}  // namespace keldrin::config
