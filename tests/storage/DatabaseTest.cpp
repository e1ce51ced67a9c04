// The database layer: connection, cursor, exception texts, table schemas and quoting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "storage/CppSQLite3DB.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/SqlEscape.h"
#include "storage/TableSchema.h"
#include "tests/storage/StorageTestUtil.h"

namespace {

using storagetest::FreshDatabase;

std::vector<std::u16string> ColumnNames(CppSQLite3DB& db, const std::u16string& table) {
    std::vector<std::u16string> names;
    for (CppSQLite3Query q = db.Query(u"PRAGMA table_info(" + table + u")"); !q.AtEnd(); q.NextRow()) {
        names.push_back(q.TextField(u"name"));
    }
    return names;
}

// Creating a table makes the file really exist on disk. A second connection then reopens it, so
// the encoding read back is the one stored in the file and not the first connection's setting.
TEST(Database, NewFileGetsUtf16leEncoding) {
    const std::u16string path = FreshDatabase("enc");
    CppSQLite3DB db;
    db.Open(path);
    db.Execute(std::string("create table t(a nvarchar(10));"));
    db.Close();
    CppSQLite3DB again;
    again.Open(path);
    CppSQLite3Query q = again.Query(u"PRAGMA encoding;");
    ASSERT_FALSE(q.AtEnd());
    EXPECT_EQ(q.FirstFieldText(), u"UTF-16le");
}

// Each case gives a code, a message and the expected what() text. The prefix follows the code: 1,
// 5 and 101 get SQLite names, 1000 gets the library's own name, and 26 falls back to
// UNKNOWN_ERROR. The copy shows that the formatted text and the code survive copying.
TEST(Database, ExceptionTextNamesTheCode) {
    struct Case {
        int code;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {1, "no such table: x", "SQLITE_ERROR[1]: no such table: x"},
        {5, "database is locked", "SQLITE_BUSY[5]: database is locked"},
        {101, "", "SQLITE_DONE[101]: "},
        {1000, "Invalid scalar query", "CPPSQLITE_ERROR[1000]: Invalid scalar query"},
        {26, "file is not a database", "UNKNOWN_ERROR[26]: file is not a database"},
    };
    for (const Case& c : cases) {
        const CppSQLite3Exception e(c.code, c.text);
        EXPECT_STREQ(e.what(), c.expected);
        const CppSQLite3Exception copy = e;
        EXPECT_EQ(copy.ErrorMessage(), c.expected);
        EXPECT_EQ(copy.ErrorCode(), c.code);
    }
}

// A default-constructed connection was never opened. Query and Execute throw on it, while
// ExecuteQuiet returns 0 instead of throwing. A default cursor holds no statement, so AtEnd
// throws, but Finalize has nothing to release and does not throw.
TEST(Database, ClosedConnectionAndEmptyCursorThrow) {
    CppSQLite3DB db;
    try {
        db.Query(u"select 1");
        FAIL();
    } catch (const CppSQLite3Exception& e) {
        EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
    EXPECT_THROW(db.Execute(std::string("select 1")), CppSQLite3Exception);
    EXPECT_EQ(db.ExecuteQuiet(u"select 1"), 0);

    CppSQLite3Query empty;
    try {
        empty.AtEnd();
        FAIL();
    } catch (const CppSQLite3Exception& e) {
        EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    }
    EXPECT_NO_THROW(empty.Finalize());
}

// The NULL columns yield the default passed to IntField and Int64Field, and an empty string from
// TextField. 5000000000 is above 2^31, so Int64Field must keep the full 64-bit value. FieldType
// returns SQLite's type code, and 5 is the code for NULL.
TEST(Database, NullFieldsGiveTheGivenValueAndEmptyText) {
    CppSQLite3DB db;
    db.Open(u":memory:");
    db.Execute(
        std::string("create table t(i integer, s text, b integer);"
                    "insert into t values(NULL, NULL, 5000000000);"));
    CppSQLite3Query q = db.Query(u"select * from t");
    ASSERT_FALSE(q.AtEnd());
    EXPECT_EQ(q.IntField(u"i", -7), -7);
    EXPECT_EQ(q.Int64Field(u"i", -8), -8);
    EXPECT_EQ(q.TextField(u"s"), u"");
    EXPECT_EQ(q.Int64Field(u"b"), 5000000000);
    // An unknown name only gives -1 from FieldIndex. IntField with an unknown name throws instead,
    // as the next lines show.
    EXPECT_EQ(q.FieldIndex(u"S"), -1);  // names compare with case
    EXPECT_EQ(q.FieldType(0), 5);
    try {
        q.IntField(u"missing");
        FAIL();
    } catch (const CppSQLite3Exception& e) {
        EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    }
    q.NextRow();
    EXPECT_TRUE(q.AtEnd());
}

// count(*) returns one row even for an empty table, so the scalar is 0. "select a" on the empty
// table returns no row at all, and QueryScalar reports that as an error instead of inventing a
// value.
TEST(Database, QueryScalarWithoutRowIsInvalid) {
    CppSQLite3DB db;
    db.Open(u":memory:");
    db.Execute(std::string("create table t(a integer);"));
    EXPECT_EQ(db.QueryScalar(u"select count(*) from t"), 0);
    try {
        db.QueryScalar(u"select a from t");
        FAIL();
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.ErrorCode(), CPPSQLITE_ERROR);
        EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Invalid scalar query");
    }
}

// The move assignment drops b's own descending statement and takes a's, still on its first row (1
// in ascending order). a is left without a statement, so its AtEnd throws like a default cursor's.
TEST(Database, CursorMoveHandsTheStatementOver) {
    CppSQLite3DB db;
    db.Open(u":memory:");
    db.Execute(std::string("create table t(a integer); insert into t values(1); insert into t values(2);"));
    CppSQLite3Query a = db.Query(u"select a from t order by a");
    CppSQLite3Query b = db.Query(u"select a from t order by a desc");
    b = std::move(a);
    EXPECT_THROW(a.AtEnd(), CppSQLite3Exception);
    EXPECT_EQ(b.IntField(u"a"), 1);
    b.NextRow();
    EXPECT_EQ(b.IntField(u"a"), 2);
}

// 4096 bytes of 'x' are no SQLite file. Open still succeeds, so the error only shows at the first
// statement. A path through folders that do not exist fails at Open itself.
TEST(Database, BadFilesAndFoldersThrow) {
    const std::string dir = testsupport::MakeTempDir("bad");
    const std::string junk = dir + "/junk.db";
    testsupport::WriteFile(junk, std::string(4096, 'x'));
    CppSQLite3DB db;
    db.Open(Utf8ToUtf16(junk));  // SQLite reads the header lazily
    EXPECT_THROW(db.TableExists(u"config"), CppSQLite3Exception);

    CppSQLite3DB missing;
    EXPECT_THROW(missing.Open(Utf8ToUtf16(dir + "/no/such/folder/LXRadio.db")), CppSQLite3Exception);
}

// The holder keeps an exclusive transaction open. The second connection waits only 10 ms for the
// lock, so its insert fails quickly with code 5. Once the holder commits, the same insert
// succeeds.
TEST(Database, LockedDatabaseThrowsBusy) {
    const std::u16string path = FreshDatabase("busy");
    CppSQLite3DB holder;
    holder.Open(path);
    holder.Execute(std::string("create table t(a); begin exclusive transaction;"));
    CppSQLite3DB db;
    db.SetBusyTimeout(10);
    db.Open(path);
    try {
        // With the write-ahead log a reader never waits; a second writer does.
        db.Query(u"insert into t values(1)");
        FAIL();
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.ErrorCode(), 5);
        // rfind with position 0 only matches at the start, so this checks the prefix and leaves
        // SQLite's message text free.
        EXPECT_EQ(std::string(e.what()).rfind("SQLITE_BUSY[5]: ", 0), 0u) << e.what();
    }
    EXPECT_NO_THROW(db.Query(u"select * from t"));
    holder.Execute(std::string("commit transaction;"));
    EXPECT_NO_THROW(db.Query(u"insert into t values(1)"));
}

TEST(Database, AFolderThatIsAFileThrows) {
    // A regular file where a folder should be refuses the database to every user, root included.
    const std::string dir = testsupport::MakeTempDir("notdir");
    testsupport::WriteFile(dir + "/file", "x");
    CppSQLite3DB db;
    // Open and Execute share one try, so the test passes whichever of the two throws. It fails
    // only if both succeed.
    try {
        db.Open(Utf8ToUtf16(dir + "/file/LXRadio.db"));
        db.Execute(std::string("create table t(a);"));
        FAIL() << "the database opened below a file";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.ErrorCode(), 14) << e.what();  // SQLITE_CANTOPEN
    }
}

// The expected text is matched exactly, including the double space after "Create" and the columns
// joined by commas without spaces.
TEST(TableSchemaTest, CreateStatementText) {
    TableSchema s(u"x");
    s.AddColumn(u"a", u"t1");
    s.AddColumn(u"b", u"t2");
    EXPECT_EQ(s.CreateStatement(), u"Create  TABLE x(a t1,b t2);");
}

// On a missing table EnsureTable creates all columns. On an existing table it appends only the
// missing ones, so the existing row takes Speed's DEFAULT of -2. The third call on a complete
// table adds nothing and keeps the row.
TEST(TableSchemaTest, EnsureTableCreatesExtendsAndLeavesAlone) {
    CppSQLite3DB db;
    db.Open(u":memory:");
    TableSchema s(u"items");
    s.AddColumn(u"id", u"integer PRIMARY KEY");
    s.AddColumn(u"name", u"nvarchar(300)");
    s.AddColumn(u"Speed", u"integer DEFAULT -2");
    s.AddColumn(u"kind", u"nvarchar(300)");

    EXPECT_TRUE(s.EnsureTable(db));
    EXPECT_EQ(ColumnNames(db, u"items"), (std::vector<std::u16string>{u"id", u"name", u"Speed", u"kind"}));

    // A table lacking two columns gets exactly those, in schema order; its own extra stays.
    db.Execute(
        std::string("create table old(id integer PRIMARY KEY, extra text, name nvarchar(300));"
                    "insert into old(id, extra, name) values(1, 'e', 'n');"));
    s.SetTableName(u"old");
    EXPECT_TRUE(s.EnsureTable(db));
    EXPECT_EQ(ColumnNames(db, u"old"),
              (std::vector<std::u16string>{u"id", u"extra", u"name", u"Speed", u"kind"}));
    EXPECT_EQ(db.QueryScalar(u"select Speed from old where id=1"), -2);

    // Complete: nothing changes.
    EXPECT_TRUE(s.EnsureTable(db));
    EXPECT_EQ(ColumnNames(db, u"old").size(), 5u);
    EXPECT_EQ(db.QueryScalar(u"select count(*) from old"), 1);
}

// Only single quotes change, each one doubled. So the empty text stays empty and two quotes become
// four.
TEST(Quoting, SingleQuotesAreDoubled) {
    EXPECT_EQ(SqlEscape(u""), u"");
    EXPECT_EQ(SqlEscape(u"plain"), u"plain");
    EXPECT_EQ(SqlEscape(u"Bob's music"), u"Bob''s music");
    EXPECT_EQ(SqlEscape(u"''"), u"''''");
}

// Each text is stored and found again through an escaped literal, then read back by id, which must
// give it unchanged. The texts include lone quotes, a 3000-quote run and text that would end the
// literal early without doubling. TableExists with quotes in the name must find no table rather
// than match.
TEST(Quoting, QuotedTextsRoundTripUnchanged) {
    CppSQLite3DB db;
    db.Open(u":memory:");
    db.Execute(std::string("create table t(id integer PRIMARY KEY, name nvarchar(300));"));
    const std::u16string texts[] = {
        u"Bob's music",
        u"Don't Stop.mp3",
        u"'",
        u"''",
        u"x'); DROP TABLE t; --",
        u"电台's 名",
        std::u16string(3000, u'\'') + u"long",
    };
    int id = 0;
    for (const std::u16string& text : texts) {
        ++id;
        db.Execute(Format(u"insert into t(id, name) values(%d, '%s')", id, SqlEscape(text)));
        CppSQLite3Query q = db.Query(Format(u"select id from t where name='%s'", SqlEscape(text)));
        ASSERT_FALSE(q.AtEnd());
        EXPECT_EQ(q.IntField(u"id"), id);
        EXPECT_EQ(db.Query(Format(u"select name from t where id=%d", id)).TextField(u"name"), text);
    }
    EXPECT_TRUE(db.TableExists(u"t"));
    EXPECT_FALSE(db.TableExists(u"t' or '1'='1"));
}

}  // namespace
