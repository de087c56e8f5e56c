#include "advice.h"
#include "item_catalog.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

// Windows' code page through glibc, as the settings and result files use it.
std::string ToCp932(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = utf8.size();
    char* outPtr = &out[0];
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<size_t>(-1)) << "not representable in CP932";
    out.resize(out.size() - outLeft);
    return out;
}

TEST(AdviceText, ItemsHaveTheirParagraphsAndEverythingElseIsEmpty)
{
    InitAdviceTexts();
    int filled = 0;
    for (int number = 0; number < kAdviceTextCount; ++number) {
        const bool isItem = FindItem(number) != nullptr;  // the catalogue, pinned in test_item_catalog.cpp
        EXPECT_EQ(!AdviceText(number).isEmpty(), isItem) << number;
        if (isItem) {  // every text must survive the trip into the code page the files use
            EXPECT_FALSE(ToCp932(AdviceText(number)).empty()) << number;
        }
        filled += isItem;
    }
    EXPECT_EQ(filled, kItemCount);
    for (int number : {0, 2, 96, 98, 200, -1, 201, 100000})
        EXPECT_TRUE(AdviceText(number).isEmpty()) << number;
    EXPECT_EQ(AdviceText(26), AdviceText(167));
    EXPECT_EQ(AdviceText(99), QString::fromUtf8("1行の文字(バイト)数が長すぎるとわかりにくいプログラムになります。"));
}

TEST(AdviceText, TextsKeepTheirExactBytesInShiftJis)
{
    InitAdviceTexts();
    // "～" must be U+FF5E (0x81 0x60), full-width "＝！" stay full-width, the "儀" of 97 is kept as written.
    EXPECT_EQ(ToCp932(AdviceText(81)).substr(0, 4), std::string("do\x81\x60", 4));
    EXPECT_EQ(ToCp932(AdviceText(157)).substr(0, 4), std::string("if\x81\x60", 4));
    EXPECT_EQ(ToCp932(AdviceText(97)),
              "if\x95\xB6\x82\xCC\x8F\xF0\x8C\x8F\x8E\xAE\x82\xC5\x8B\x56(0)\x82\xF0\x83\x60\x83\x46\x83\x62\x83\x4E"
              "\x82\xB7\x82\xE9\x8F\xEA\x8D\x87\x81\x41NOT(\x81\x49)\x82\xF0\x8E\x67\x97\x70\x82\xB7\x82\xE9\x82\xB1"
              "\x82\xC6\x82\xF0\x90\x84\x8F\xA7\x82\xB5\x82\xDC\x82\xB7\x81\x42");
    EXPECT_EQ(ToCp932(AdviceText(130)).substr(0, 24),
              "\x83\x72\x83\x62\x83\x67\x94\xBD\x93\x5D\x82\xCC\x91\xE3\x93\xFC\x82\xCC\x8F\xEA\x8D\x87\x81\x41");
    EXPECT_NE(ToCp932(AdviceText(130)).find("\x81\x81\x81\x49"), std::string::npos);  // ＝！

    // Whole texts compared as written, including the ones without a final "。".
    const struct {
        int item;
        const char* text;
    } cases[] = {
        {24, "全角スペースがソースに含まれているとはコンパイルエラーになります。"},
        {67, "明示的にソースファイルの先頭行にコメントを記述しておくと、分かりやすいプログラムになります"},
        {139, "if文の直後に;を置くと、その後の処理は必ず処理されることになります"},
        {7,
         "コメントを入れることは、とても大事なことだと思います。他の人がプログラムを変更することを考慮しましょう。（間違った"
         "コメントは付けないように注意してください）"},
        {173, "if文の条件式で真(0以外)をチェックする場合、比較文(!=)を使う必要はありません。"},
        {36, "strcpy 関数の使い方次第ではメモリ破壊につながります。strncpy 関数の使用を推奨します。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToCp932(AdviceText(c.item)), ToCp932(QString::fromUtf8(c.text))) << c.item;
}

}  // namespace
