// The one catalogue of the analysis items the front end knows: number, settings page,
// where the settings load reads it, the box's built-in caption and the advice paragraph. Every
// other list of items (request order, settings pages and load, advice, benchmarks, tests) is
// derived from it. Plain C++ without Qt, so that the benchmarks and fuzz targets can use it too.
#ifndef VELTRO_ITEM_CATALOG_H
#define VELTRO_ITEM_CATALOG_H

#include <array>
#include <cstddef>
#include <vector>

struct ItemEntry {
    int number;
    int page;             // settings dialog page; the catalogue runs page after page
    int loadGroup;        // group of the settings load that reads the item's keys
    int loadSlot;         // its place in that group
    const char* caption;  // the settings box's text until the load puts the display name in (UTF-8)
    const char* advice;   // paragraph ending the written assessment (UTF-8)
};

inline constexpr int kItemCount = 48;
inline constexpr int kItemPageCount = 8;

// Page captions of the settings dialog.
inline constexpr const char* kItemPageCaptions[kItemPageCount] = {
    "規約", "条件式", "演算子", "変数", "ライブラリ関数", "繰り返し", "その他", "コンパイル前",
};

// ORDER: page order is the request order. The load keeps an older order of its own: item 158 is
// read with group 1, after 63, and left out of the last group.
// clang-format off: one row per item, its texts on lines of their own
inline constexpr ItemEntry kItemCatalog[kItemCount] = {
    // 規約
    {1, 0, 0, 0, "001:関数の行数",
     "関数の行数が多くなると、わかりにくいプログラムになり不具合が起きる可能性が高くなります。半年・一年後にプログラムを変更することを考えてプログラムを作成することを推奨します。"},
    {7, 0, 0, 1, "007:コメント率",
     "コメントを入れることは、とても大事なことだと思います。他の人がプログラムを変更することを考慮しましょう。（間違ったコメントは付けないように注意してください）"},
    {85, 0, 0, 2, "085:1行に複数の文が使用されている",
     "1行に複数の文が記述されていると、分かりにくいプログラムになりますので複数行にすることを推奨します。"},
    {67, 0, 0, 3, "067:ファイル先頭行にコメントが記述されている",
     "明示的にソースファイルの先頭行にコメントを記述しておくと、分かりやすいプログラムになります"},
    {95, 0, 0, 4, "095:ファイル最終行にコメントが記述されている",
     "明示的にソースファイルの最後であることをコメントしておくと、ファイルが壊れた場合などに見つけやすくなります。"},
    {99, 0, 0, 5, "099:1行の文字数", "1行の文字(バイト)数が長すぎるとわかりにくいプログラムになります。"},
    // 条件式
    {166, 1, 1, 0, "166：if～elseif文でelse文がない",
     "if～elseif 文を使用した場合、else文を追加することを推奨します。変数などの代入で不定の値などになると不具合のもとになります。"},
    {130, 1, 1, 1, "130：if 文に =! が使用されている",
     "ビット反転の代入の場合、＝！などは＝と！の間にスペースを入れると分かりやすいプログラムになります。また、＝！と！＝を間違えていないか注意してください。"},
    {161, 1, 1, 2, "161：if 文の条件式に代入( =) が使用されている",
     "if文の条件式に代入を使用する場合は、注意する必要があります。"},
    {139, 1, 1, 3, "139：if 文の直後に セミコロン（；） が使用されている",
     "if文の直後に;を置くと、その後の処理は必ず処理されることになります"},
    {97, 1, 1, 4, "097：if文の条件式で0をチェックするときにNOTを使用している",
     "if文の条件式で儀(0)をチェックする場合、NOT(！)を使用することを推奨します。"},
    {62, 1, 1, 5, "62：switch文にdefaultがない",
     "switch文にdefaultがない場合、不具合を起こす可能性がありますので、default 文を使用することを推奨します。"},
    {63, 1, 1, 6, "63：switch文のcase にbreak文がない",
     "switch文で意図的にbreakを外した場合でなければ、不具合を起こす可能性がありますので注意が必要です。"},
    {120, 1, 1, 8, "120：switch 文のdefaultの綴りが間違っている",
     "defaultの綴りが誤っていてもコンパイルエラーとはならない場合があるので、十分注意が必要です。"},
    {157, 1, 1, 9, "157：if ～ else if文で、同じ比較をしている",
     "if～else if文で同じ比較がある場合、意図した動作をしない可能性があります。ソースコードを読み返すよう心がけてください。"},
    {8, 1, 1, 10, "8：if文で定数と比較している",
     "定数を使用すると値を変更したときに作業が大変になります。#define定義しておくと修正漏れなども防ぐことができます。"},
    {112, 1, 1, 11, "112：switch文のbreak文直後に処理が記述されている",
     "switch文のbreakの直後に処理が記述されている場合など、無駄な処理は不具合のもとになります。"},
    {173, 1, 1, 12, "173：if文の条件式で真(0以外)をチェックするときに比較文が使用されえている",
     "if文の条件式で真(0以外)をチェックする場合、比較文(!=)を使う必要はありません。"},
    // 演算子
    {33, 2, 2, 0, "33：インクリメントに置き換えられるところがある",
     "１を足し算する場合は、インクリメント(++)を使用することにより、処理速度がアップします。"},
    {34, 2, 2, 1, "34：デクリメントに置き換えられるところがある",
     "１を引き算する場合は、デクリメント(--)を使用することにより、処理速度がアップします。"},
    // 変数
    {124, 3, 3, 0, "124：定数 0 で足し算されているところがある",
     "定数(0)による足し算など、無駄な処理は不具合のもとになります。"},
    {150, 3, 3, 1, "150：定数で8進数を使用している",
     "8進表示は10進表示と間違える可能性がありますので注意する必要があります。"},
    // ライブラリ関数
    {13, 4, 4, 0, "13：malloc関数が使用されている",
     "malloc 関数を使用する場合はメモリリーク（メモリ開放漏れ）などに注意が必要です。malloc 関数とfree 関数は一箇所でおこなうことを推奨します。また、メモリを開放（free 関数呼び出し後）したテーブル、変数などを参照していないか注意してください。"},
    {14, 4, 4, 1, "14：calloc関数が使用されている",
     "calloc 関数を使用する場合はメモリリーク（メモリ開放漏れ）などに注意が必要です。calloc 関数とfree 関数は一箇所でおこなうことを推奨します。また、メモリを開放（free 関数呼び出し後）したテーブル、変数などを参照していないか注意してください。"},
    {15, 4, 4, 2, "15：realloc関数が使用されている",
     "realloc 関数を使用する場合はメモリリーク（メモリ開放漏れ）などに注意が必要です。realloc 関数とfree 関数は一箇所でおこなうことを推奨します。また、メモリを開放（free 関数呼び出し後）したテーブル、変数などを参照していないか注意してください。"},
    {36, 4, 4, 3, "36：strcpy 関数が使用されている",
     "strcpy 関数の使い方次第ではメモリ破壊につながります。strncpy 関数の使用を推奨します。"},
    {168, 4, 4, 4, "168：strcat 関数が使用されている",
     "strcat 関数は、使い方次第ではメモリ破壊につながります。strncat関数の使用を推奨します。"},
    {169, 4, 4, 5, "169：strcmp 関数が使用されている",
     "strcmp 関数は、使い方次第ではメモリ破壊につながります。strncmp関数の使用を推奨します。"},
    {86, 4, 4, 6, "86：bzero 関数が使用されている",
     "配列の0クリアにmemset関数ではなくbzero関数(Unixのみ)を使用すると、処理速度がアップします。"},
    {38, 4, 4, 7, "38：mktemp 関数が使用されている",
     "mktemp 関数にはセキュリティ上に問題があるため、mkstemp 関数を使用することを推奨します。"},
    {103, 4, 4, 8, "103：vfprintf 関数が使用されている",
     "vfprintf関数は常に使用可能というわけではないので、注意する必要があります。"},
    {165, 4, 4, 9, "165：scanf 関数が使用されている",
     "scanf 関数はメモリを破壊する恐れがあるため、fgets関数で標準入力からデータを取得し、sscanf関数で取得したデータを利用することを推奨します。"},
    {164, 4, 4, 10, "164：gets 関数が使用されている",
     "gets 関数はメモリを破壊する恐れがあるため、fgets関数を使用することを推奨します。"},
    {102, 4, 4, 11, "102：sprintf 関数が使用されている",
     "sprintf関数の戻り値の定義はシステムによって異なるため、参照する場合には注意が必要です。"},
    // 繰り返し
    {16, 5, 5, 0, "16：goto文が使用されている",
     "goto文を使用することにより、プログラムがわかりづらくなり、デバッグなどもおこないづらくなりますのでgoto文は使用しないことをお勧めします。"},
    {31, 5, 5, 1, "31：無限ループが使用されている",
     "無限ループは不具合の原因になりますので十分に注意する必要があります。"},
    {76, 5, 5, 2, "76：for文の条件式に代入されている",
     "for文の条件式で代入文が記述されていると、結果が一定になり、代入する値によっては無限ループになる場合があります。"},
    {151, 5, 5, 3, "151：goto文で使用されていないラベルがある",
     "goto文の使用されていないラベルがある場合など、不要な定義は不具合のもとになります。"},
    {32, 5, 5, 4, "32：for文での意味のないループが使用されている",
     "ウェイトなどのループは移植などを考えると使用しないことを推奨します。"},
    {42, 5, 5, 5, "42：関数の再帰呼び出しが使用されている",
     "関数の再帰呼び出しは危険です。再帰呼び出しする場合は十分に気をつけることを推奨します。"},
    {172, 5, 5, 6, "172：for文の条件式が不明確になっている",
     "for文の条件式が明確になっていない場合は、注意する必要があります。"},
    // その他
    {18, 6, 6, 0, "18：float 型が使用されている",
     "float型とdouble型では、double型の方が処理速度が速いためdouble型を推奨します。"},
    // コンパイル前
    {24, 7, 7, 0, "24:全角スペースが使用されている",
     "全角スペースがソースに含まれているとはコンパイルエラーになります。"},
    {26, 7, 7, 1, "26：中カッコ（” { ”'）の対応がとれている", "括弧の対応がとれていないとコンパイルエラーになります。"},
    {167, 7, 7, 2, "167：小カッコ（” （ ”'）の対応がとれている",
     "括弧の対応がとれていないとコンパイルエラーになります。"},
    {81, 7, 7, 3, "81：do～whileの最後にセミコロン(；)がない",
     "do～while文など継続条件式の最後にはセミコロンが必要です。"},
    {111, 7, 7, 4, "111：switch文直後に処理が記述されている",
     "switch文の直後に処理が記述されている場合など、無駄な処理は不具合のもとになります。"},
    {158, 7, 1, 7, "158：switch 文で同じ case 句が使用されている",
     "switch文のcase句で同じcase句がある場合、意図した動作をしない可能性があります。ソースコードを読み返すよう心がけてください。"},
};
// clang-format on

// A number runs from 1 to 199 and is used once: the advice table holds 0..200 (advice.h), 0 ends
// a request's list, and 200 is kept as a number that is no item.
constexpr bool ItemNumbersValid()
{
    for (int i = 0; i < kItemCount; ++i) {
        if (kItemCatalog[i].number < 1 || kItemCatalog[i].number > 199)
            return false;
        for (int j = 0; j < i; ++j)
            if (kItemCatalog[j].number == kItemCatalog[i].number)
                return false;
    }
    return true;
}
static_assert(ItemNumbersValid(), "an item number runs from 1 to 199 and is used once");

// The item numbers in request order, as the given integer type.
template <typename T> constexpr std::array<T, kItemCount> ItemNumbers()
{
    std::array<T, kItemCount> numbers{};
    for (int i = 0; i < kItemCount; ++i)
        numbers[i] = static_cast<T>(kItemCatalog[i].number);
    return numbers;
}

// Index in the catalogue of each page's first item; entry kItemPageCount is kItemCount.
constexpr std::array<int, kItemPageCount + 1> ItemPageStarts()
{
    std::array<int, kItemPageCount + 1> starts{};
    for (int page = 0, i = 0; page <= kItemPageCount; ++page) {
        while (i < kItemCount && kItemCatalog[i].page < page)
            ++i;
        starts[page] = i;
    }
    return starts;
}

// The item numbers group by group in the order the settings load reads them.
inline std::vector<std::vector<int>> ItemLoadGroups()
{
    std::vector<std::vector<int>> groups(kItemPageCount);
    for (const ItemEntry& entry : kItemCatalog) {
        std::vector<int>& group = groups[entry.loadGroup];
        if (group.size() <= static_cast<size_t>(entry.loadSlot))
            group.resize(entry.loadSlot + 1);
        group[entry.loadSlot] = entry.number;
    }
    return groups;
}

// The catalogue entry of an item number, or nullptr.
constexpr const ItemEntry* FindItem(int number)
{
    for (const ItemEntry& entry : kItemCatalog)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

#endif
