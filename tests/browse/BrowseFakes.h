// Stand-ins for the browse tests: rows kept in memory (a RowTree without a control), a scripted
// IBrowseUi that records what it was asked, and a fresh database per test.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/BrowseUi.h"
#include "browse/MenuPlan.h"
#include "browse/RadioDlgForm.h"
#include "browse/RowTree.h"

namespace browsetest {

class MemoryRowTree : public RowTree {
public:
    struct Row {
        Row* parent = nullptr;
        std::vector<Row*> children;
        std::u16string texts[2];
        int image = -1;
        TreeNode* node = nullptr;
        bool expanded = false;
        bool expandable = false;
    };

    RowHandle AppendRow(RowHandle parent, std::u16string_view text) override;
    void DeleteRow(RowHandle row) override;
    void DeleteAllRows() override;
    void SetRowText(RowHandle row, int column, std::u16string_view text) override;
    std::u16string GetRowText(RowHandle row, int column) const override;
    void SetRowImage(RowHandle row, int index) override { R(row)->image = index; }
    void SetRowNode(RowHandle row, TreeNode* node) override { R(row)->node = node; }
    TreeNode* GetRowNode(RowHandle row) const override { return row ? R(row)->node : nullptr; }
    void SetRowExpandable(RowHandle row) override { R(row)->expandable = true; }
    void ExpandRow(RowHandle row, bool expand) override;
    bool IsRowExpanded(RowHandle row) const override { return R(row)->expanded; }
    void SelectOnly(RowHandle row) override;
    void EnsureVisible(RowHandle) override {}
    std::vector<RowHandle> SelectedRows() const override { return selected; }
    RowHandle FocusRow() const override { return focus; }
    std::vector<RowHandle> ChildRows(RowHandle parent) const override;
    RowHandle ParentRow(RowHandle row) const override { return R(row)->parent; }
    void SetHeaderText(std::u16string_view text) override { header = std::u16string(text); }
    void Redraw() override {}

    int RowCount() const { return static_cast<int>(rows.size()); }
    int ImageOf(const TreeNode* node) const;
    std::u16string CountOf(const TreeNode* node) const;
    // Column 0 texts of the child rows of `parent` (null: top level).
    std::vector<std::u16string> Names(RowHandle parent) const;
    // Selects these rows (in this order), the last one becoming the focus row.
    void Select(std::vector<RowHandle> rowsToSelect);

    std::function<void(RowHandle)> onExpanding;
    std::vector<RowHandle> selected;
    RowHandle focus = nullptr;
    std::u16string header;

private:
    static Row* R(RowHandle h) { return static_cast<Row*>(h); }
    void Erase(Row* row);

    Row m_root;
    std::vector<std::unique_ptr<Row>> rows;
};

struct Box {
    std::u16string text, title;
};

class ScriptedUi : public IBrowseUi {
public:
    int MessageBox(std::u16string_view text, std::u16string_view title, bool okCancel) override;
    int RunRadioDialog(RadioDlgForm& form) override;
    int RunInputDialog(std::u16string_view title, std::u16string_view label, std::u16string& text) override;
    std::vector<std::u16string> ChooseFiles(const std::vector<std::pair<std::u16string, std::u16string>>&) override {
        return files;
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view) override { return folder; }
    bool OpenUrl(std::u16string_view url) override;
    bool MoveToTrash(std::u16string_view path) override;
    bool ShowInFileManager(std::u16string_view path) override;
    int TrackMenu(const MenuPlan& plan, CControl*) override;
    void ShowScanProgress(size_t found) override { progress.push_back(found); }
    void HideScanProgress() override { ++hidden; }

    std::vector<Box> boxes;
    int boxAnswer = 1;
    // The radio dialog: the fields typed, and whether OK is pressed.
    std::optional<RadioFields> typed;
    std::vector<std::u16string> radioTitles;
    std::vector<std::u16string> inputTitles;
    std::u16string inputText;
    bool inputOk = true;
    std::vector<std::u16string> files;
    std::optional<std::u16string> folder;
    std::vector<std::u16string> opened, trashed, shown;
    std::vector<size_t> progress;
    // The context menus shown, and the command chosen from them (0: none).
    std::vector<MenuPlan> menus;
    int menuChoice = 0;
    int hidden = 0;
};

// Points the database at a new file of the current test.
void UseFreshDatabase();
// Writes everything queued so far.
void FlushWrites();

}  // namespace browsetest
