// In-memory rows, a scripted UI and a fresh database for the browse tests.
#include "BrowseFakes.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "storage/DatabasePath.h"
#include "storage/SqlWriteQueue.h"
#include "storage/TreeNode.h"
#include "tests/support/TestSupport.h"

namespace browsetest {

// The handle is the Row pointer, owned by `rows`. A null parent appends under the hidden root, and
// such rows keep a null parent pointer.
RowHandle MemoryRowTree::AppendRow(RowHandle parent, std::u16string_view text) {
    auto row = std::make_unique<Row>();
    Row* p = parent ? R(parent) : &m_root;
    row->parent = parent ? p : nullptr;
    row->texts[0] = std::u16string(text);
    p->children.push_back(row.get());
    rows.push_back(std::move(row));
    return rows.back().get();
}

void MemoryRowTree::Erase(Row* row) {
    // Iterates over a copy because each recursive call removes that child from this vector. The
    // row then leaves the selection, focus and its parent before being freed.
    for (Row* c : std::vector<Row*>(row->children)) Erase(c);
    std::erase(selected, static_cast<RowHandle>(row));
    if (focus == row) focus = nullptr;
    Row* p = row->parent ? row->parent : &m_root;
    std::erase(p->children, row);
    std::erase_if(rows, [row](const std::unique_ptr<Row>& r) { return r.get() == row; });
}

void MemoryRowTree::DeleteRow(RowHandle row) {
    if (row) Erase(R(row));
}

// Drops every row at once, together with the selection and focus.
void MemoryRowTree::DeleteAllRows() {
    m_root.children.clear();
    rows.clear();
    selected.clear();
    focus = nullptr;
}

void MemoryRowTree::SetRowText(RowHandle row, int column, std::u16string_view text) {
    // Only columns 0 and 1 exist; other columns are ignored here and read back as empty.
    if (column >= 0 && column < 2) R(row)->texts[column] = std::u16string(text);
}

std::u16string MemoryRowTree::GetRowText(RowHandle row, int column) const {
    return column >= 0 && column < 2 ? R(row)->texts[column] : std::u16string();
}

void MemoryRowTree::ExpandRow(RowHandle row, bool expand) {
    // Fires only on a change from collapsed to expanded, before the flag is set, so the callback
    // still sees the row collapsed.
    if (expand && !R(row)->expanded && onExpanding) onExpanding(row);
    R(row)->expanded = expand;
}

void MemoryRowTree::SelectOnly(RowHandle row) {
    selected.clear();
    if (row) selected.push_back(row);
    focus = row;
}

void MemoryRowTree::Select(std::vector<RowHandle> rowsToSelect) {
    selected = std::move(rowsToSelect);
    // An empty selection leaves no focus row.
    focus = selected.empty() ? nullptr : selected.back();
}

std::vector<RowHandle> MemoryRowTree::ChildRows(RowHandle parent) const {
    const Row* p = parent ? R(parent) : &m_root;
    return {p->children.begin(), p->children.end()};
}

int MemoryRowTree::ImageOf(const TreeNode* node) const {
    // -100 and "(no row)" mark a node without a row, distinct from the default image -1.
    return node && node->viewItem ? R(node->viewItem)->image : -100;
}

std::u16string MemoryRowTree::CountOf(const TreeNode* node) const {
    return node && node->viewItem ? R(node->viewItem)->texts[1] : u"(no row)";
}

std::vector<std::u16string> MemoryRowTree::Names(RowHandle parent) const {
    std::vector<std::u16string> names;
    for (RowHandle r : ChildRows(parent)) names.push_back(R(r)->texts[0]);
    return names;
}

int ScriptedUi::MessageBox(std::u16string_view text, std::u16string_view title, bool) {
    boxes.push_back({std::u16string(text), std::u16string(title)});
    // Returns boxAnswer whatever buttons were asked for.
    return boxAnswer;
}

int ScriptedUi::RunRadioDialog(RadioDlgForm& form) {
    radioTitles.push_back(form.Title());
    // Without typed fields it returns 1023 without calling Accept; with them, 1023 if Accept takes
    // them and 1 if it refuses.
    if (!typed) return 1023;
    return form.Accept(*typed) ? 1023 : 1;
}

int ScriptedUi::RunInputDialog(std::u16string_view title, std::u16string_view, std::u16string& text) {
    inputTitles.push_back(std::u16string(title));
    // A refusal returns 2 and leaves `text` untouched; otherwise `text` gets inputText and 1 is
    // returned.
    if (!inputOk) return 2;
    text = inputText;
    return 1;
}

int ScriptedUi::TrackMenu(const MenuPlan& plan, CControl*) {
    menus.push_back(plan);
    return menuChoice;
}

bool ScriptedUi::OpenUrl(std::u16string_view url) {
    opened.push_back(std::u16string(url));
    return true;
}

bool ScriptedUi::MoveToTrash(std::u16string_view path) {
    trashed.push_back(std::u16string(path));
    std::error_code ec;
    // The file is really deleted. A missing file sets no error code, so it still counts as
    // success.
    std::filesystem::remove(std::filesystem::path(Utf16ToUtf8(path)), ec);
    return !ec;
}

bool ScriptedUi::ShowInFileManager(std::u16string_view path) {
    shown.push_back(std::u16string(path));
    return true;
}

void UseFreshDatabase() {
    // The queue singleton is destroyed before the path changes, so no queue from an earlier test
    // is reused. The database lives in a folder named after the current test.
    SqlWriteQueue::DestroyInstance();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    SetDatabasePath(Utf8ToUtf16(testsupport::MakeTempDir("db-" + name) + "/LXRadio.db"));
}

// Tests call this before reading the database, so queued writes are there to read.
void FlushWrites() { SqlWriteQueue::Instance().Flush(); }

}  // namespace browsetest
