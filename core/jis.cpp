#include "jis.h"

#include "sjis.h"
#include "source_encoding.h"

#include <QList>
#include <algorithm>
#include <vector>

const char kEucJpIconv[] = "EUC-JP-MS";

namespace {

const unsigned char kEsc = 0x1B;
const unsigned char kSs2 = 0x8E;  // EUC-JP: a half-width kana follows
const unsigned char kSs3 = 0x8F;  // EUC-JP: a JIS X 0212 pair follows

bool Within(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

const unsigned char* Bytes(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// The 1,026 kanji taught in Japanese primary schools. Real text draws most of its kanji from
// them; two half-width kana misread as one EUC-JP pair land on one of them far less often.
const char kSchoolKanji[] = "愛悪圧安暗案以位囲委意易異移胃衣遺医井域"
                            "育一茨印員因引飲院右宇羽雨運雲営映栄永泳"
                            "英衛液益駅円園延沿演遠塩央往応横王黄岡沖"
                            "億屋恩温音下化仮何価加可夏家科果歌河火花"
                            "荷課貨過我画芽賀会解回快改械海灰界絵開階"
                            "貝外害街各拡格確覚角閣革学楽額潟割活株寒"
                            "刊巻完官干幹感慣漢看管簡観間関館丸岸眼岩"
                            "顔願危喜器基寄岐希揮机旗期機帰気汽季紀規"
                            "記貴起技疑義議客逆久休吸宮弓急救求泣球究"
                            "級給旧牛去居挙許漁魚京供競共協境強教橋胸"
                            "興郷鏡業局曲極玉勤均禁筋近金銀九句区苦具"
                            "空熊君訓群軍郡係兄型形径敬景系経計警軽芸"
                            "劇激欠決潔穴結血月件健券建憲検権犬研絹県"
                            "見険験元原厳減源現言限個古呼固己庫戸故湖"
                            "五午後語誤護交候光公功効厚口向后好孝工幸"
                            "広康校構港皇紅耕考航行講鉱鋼降香高号合刻"
                            "告国穀黒骨今困根混佐左差査砂座再最妻才採"
                            "済災祭細菜裁際在材罪財坂阪崎埼作昨策桜冊"
                            "刷察札殺雑皿三参山散産算蚕賛酸残仕使司史"
                            "四士始姉姿子市師志思指支枝止死氏私糸紙至"
                            "視詞詩試誌資飼歯事似児字寺持時次滋治磁示"
                            "耳自辞鹿式識七失室質実舎写射捨社者謝車借"
                            "尺若弱主取守手種酒首受授樹収周宗就州修拾"
                            "秋終習衆週集住十従縦重宿祝縮熟出術述春準"
                            "純順処初所暑署書諸助女序除傷勝商唱将小少"
                            "承招昭松消焼照省章笑証象賞障上乗城場常情"
                            "条状蒸植織職色食信心新森深申真神臣親身進"
                            "針人仁図垂推水数寸世制勢性成政整星晴正清"
                            "生盛精聖声製西誠青静税席昔石積績責赤切接"
                            "折設節説雪絶舌先千宣専川戦泉浅洗染線船選"
                            "銭前善然全祖素組創倉奏層想操早巣争相窓総"
                            "草装走送像増臓蔵造側則息束測足速属族続卒"
                            "存孫尊損村他多太打体対帯待態貸退隊代台大"
                            "第題宅達谷単担探炭短誕団断暖段男談値知地"
                            "池置築竹茶着中仲宙忠昼柱注虫著貯丁兆帳庁"
                            "張朝潮町腸調長頂鳥直賃追痛通低停定底庭弟"
                            "提程敵的笛適鉄典天展店転点伝田電徒登都努"
                            "度土党冬刀島投東湯灯当等答糖統討豆頭働動"
                            "同堂導童道銅得徳特毒独読栃届奈内縄南難二"
                            "肉日乳入任認熱年念燃納能脳農波派破馬俳拝"
                            "敗背肺配倍梅買売博白麦箱畑八発判半反板版"
                            "犯班飯晩番否悲批比皮秘肥費非飛備美鼻必筆"
                            "媛百俵標氷票表評病秒品貧不付夫婦富布府父"
                            "負阜武部風副復服福腹複仏物分奮粉文聞兵平"
                            "並閉陛米別変片編辺返便勉弁保歩補墓暮母包"
                            "報宝放方法訪豊亡忘暴望棒貿防北牧本妹枚毎"
                            "幕末万満味未密脈民務夢無名命明盟迷鳴綿面"
                            "模毛木目問門夜野矢役約薬訳油輸優勇友有由"
                            "遊郵夕予余預幼容曜様洋用羊葉要陽養欲浴翌"
                            "来落乱卵覧利梨理裏里陸律率立略流留旅両料"
                            "良量領力緑林臨輪類令例冷礼歴列練連路労朗"
                            "老六録論和話";

const size_t kCells = 95;  // rows and cells count from 1 to 94

// Row and cell of JIS X 0208 in a 95 x 95 table.
const std::vector<bool>& SchoolKanji()
{
    static const std::vector<bool> table = [] {
        std::vector<bool> bits(kCells * kCells);
        QByteArray euc;
        ConvertWith(kEucJpIconv, "UTF-8", QByteArray(kSchoolKanji), &euc);
        const unsigned char* p = Bytes(euc);
        for (qsizetype i = 0; i + 1 < euc.size(); i += 2)
            bits[(p[i] - size_t{0xA0}) * kCells + (p[i + 1] - size_t{0xA0})] = true;
        return bits;
    }();
    return table;
}

// What one JIS X 0208 character (row and cell from 1; CP932's rows go on past 94) says for a
// reading: kana and the long-vowel mark most, common kanji next, symbols, Greek, Cyrillic and
// other kanji less, rare kanji and vendor symbols little or nothing, user-defined and empty
// rows against.
int PairWeight(int row, int cell)
{
    if (row == 4 || row == 5 || (row == 1 && cell == 28))
        return 4;
    if (row >= 16 && row <= 84 && SchoolKanji()[static_cast<size_t>(row) * kCells + static_cast<size_t>(cell)])
        return 3;
    if (row <= 3 || (row >= 6 && row <= 8) || (row >= 16 && row <= 47))
        return 2;
    if (row == 13 || (row >= 48 && row <= 84))
        return 1;
    if ((row >= 89 && row <= 92) || row >= 115)
        return 0;
    return -2;
}

// A half-width kana (0xA1-0xDF) after `previous` (0 when the character before was none):
// letters count, punctuation is neutral, and small letters, the long-vowel mark and the
// voicing marks count only where kana text puts them.
int HalfWidthWeight(unsigned char c, unsigned char previous)
{
    const bool afterKana = Within(previous, 0xA6, 0xDF);
    if (c <= 0xA5)
        return 0;   // ｡｢｣､･
    if (c == 0xDE)  // ﾞ after ｳ, ｶ-ﾄ, ﾊ-ﾎ
        return previous == 0xB3 || Within(previous, 0xB6, 0xC4) || Within(previous, 0xCA, 0xCE) ? 2 : -1;
    if (c == 0xDF)  // ﾟ after ﾊ-ﾎ
        return Within(previous, 0xCA, 0xCE) ? 2 : -1;
    if (Within(c, 0xA7, 0xAE)) {  // ｧｨｩｪｫｬｭｮ after the letters (or marks) that take them
        static const QByteArrayView kTakeSmall("\xB2\xB3\xB7\xB8\xBC\xC1\xC2\xC3\xC4\xC6\xCB\xCC\xD0\xD8\xDE\xDF");
        return kTakeSmall.contains(static_cast<char>(previous)) ? 2 : afterKana ? 0 : -1;
    }
    if (c == 0xAF || c == 0xB0)  // ｯ, ｰ
        return afterKana ? 1 : -1;
    return 1;
}

int JisRowOfCp932(unsigned char lead, unsigned char trail, int* cell)
{
    int row = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + 1;
    if (trail >= 0x9F) {
        ++row;
        *cell = trail - 0x9E;
    } else {
        *cell = trail - (trail >= 0x80 ? 0x40 : 0x3F);
    }
    return row;
}

// Weighs each character of a structurally valid reading; one the encoding leaves unassigned
// (glibc's converter refuses it) weighs -4 whatever its row.
template <typename Length, typename Weigh>
Plausibility Read(const QByteArray& bytes, const char* iconvName, Length length, Weigh weigh)
{
    Plausibility result;
    const unsigned char* begin = Bytes(bytes);
    const unsigned char* end = begin + bytes.size();
    for (const unsigned char* p = begin; p < end;) {
        const int n = length(p, end);
        if (n == 0)
            return result;
        p += n;
    }
    result.valid = true;
    QList<qsizetype> unassigned;
    QByteArray ignored;
    ConvertWith("UTF-8", iconvName, bytes, &ignored, [&](qsizetype offset, QByteArray*) -> qsizetype {
        unassigned.append(offset);
        return length(begin + offset, end);
    });
    qsizetype next = 0;
    unsigned char previous = 0;
    for (const unsigned char* p = begin; p < end;) {
        const int n = length(p, end);
        if (next < unassigned.size() && unassigned[next] == p - begin) {
            result.score -= 4;
            ++next;
            previous = 0;
        } else if (*p >= 0x80) {
            result.score += weigh(p, n, &previous);
        } else {
            previous = 0;
        }
        p += n;
    }
    return result;
}

}  // namespace

int EucJpCharLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    if (c == kSs2)
        return end - p >= 2 && Within(p[1], 0xA1, 0xDF) ? 2 : 0;
    if (c == kSs3)
        return end - p >= 3 && Within(p[1], 0xA1, 0xFE) && Within(p[2], 0xA1, 0xFE) ? 3 : 0;
    return Within(c, 0xA1, 0xFE) && end - p >= 2 && Within(p[1], 0xA1, 0xFE) ? 2 : 0;
}

int Cp932CharLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    if (c < 0x80 || Within(c, 0xA1, 0xDF))
        return 1;
    if (!IsCp932LeadByte(c) || end - p < 2)
        return 0;
    return Within(p[1], 0x40, 0x7E) || Within(p[1], 0x80, 0xFC) ? 2 : 0;
}

Plausibility ReadAsCp932(const QByteArray& bytes)
{
    return Read(bytes, "CP932", Cp932CharLength, [](const unsigned char* p, int n, unsigned char* previous) {
        const unsigned char before = *previous;
        *previous = n == 1 ? p[0] : 0;
        if (n == 1)
            return HalfWidthWeight(p[0], before);
        // 0x8E before a half-width kana is EUC-JP's way of writing that kana as much as a
        // kanji of row 28: it counts for neither reading.
        if (p[0] == kSs2 && Within(p[1], 0xA1, 0xDF))
            return 0;
        int cell = 0;
        const int row = JisRowOfCp932(p[0], p[1], &cell);
        return PairWeight(row, cell);
    });
}

Plausibility ReadAsEucJp(const QByteArray& bytes)
{
    return Read(bytes, kEucJpIconv, EucJpCharLength, [](const unsigned char* p, int n, unsigned char* previous) {
        const unsigned char before = *previous;
        *previous = p[0] == kSs2 ? p[1] : 0;
        // 0x8E can only be a half-width kana here: a mark or small letter out of place (a
        // table of them) is no sign against the reading, as it is in CP932's.
        if (p[0] == kSs2)
            return std::max(0, HalfWidthWeight(p[1], before));
        if (n == 3)
            return 1;  // JIS X 0212: kanji rarer than the rarest of JIS X 0208
        return PairWeight(p[0] - 0xA0, p[1] - 0xA0);
    });
}

qsizetype Iso2022JpToEucJp(const QByteArray& in, QByteArray* out, bool* designated, QList<StandIn>* standIns)
{
    enum class Set { Ascii, Kana, Jis0208, Jis0212, Plane2, Keep };
    struct Escape {
        QByteArrayView bytes;
        Set set;
    };
    // ESC & @ announces the 1990 revision of the ESC $ B that follows it.
    static const Escape kEscapes[] = {
        {"\x1B(B", Set::Ascii},    {"\x1B(J", Set::Ascii},    {"\x1B(I", Set::Kana},     {"\x1B$@", Set::Jis0208},
        {"\x1B$B", Set::Jis0208},  {"\x1B$(B", Set::Jis0208}, {"\x1B$(O", Set::Jis0208}, {"\x1B$(Q", Set::Jis0208},
        {"\x1B$(D", Set::Jis0212}, {"\x1B$(P", Set::Plane2},  {"\x1B&@", Set::Keep},
    };
    *designated = false;
    out->clear();
    out->reserve(in.size());
    const unsigned char* p = Bytes(in);
    const qsizetype n = in.size();
    qsizetype bad = -1;
    const auto fail = [&](qsizetype at) {
        if (bad < 0)
            bad = at;
        out->append('\xFF');
    };
    Set set = Set::Ascii;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == kEsc) {
            const QByteArrayView rest = QByteArrayView(in).sliced(i);
            const Escape* found = nullptr;
            for (const Escape& escape : kEscapes)
                if (rest.startsWith(escape.bytes))
                    found = &escape;
            if (!found) {
                fail(i++);
                continue;
            }
            if (found->set != Set::Keep)
                set = found->set;
            *designated = *designated || (set != Set::Ascii);
            i += found->bytes.size();
            continue;
        }
        if (c >= 0x80) {
            fail(i++);
            continue;
        }
        if (set == Set::Ascii || c <= 0x20 || c == 0x7F) {
            out->append(static_cast<char>(c));
            ++i;
            continue;
        }
        if (set == Set::Kana) {
            if (c <= 0x5F) {
                out->append(static_cast<char>(kSs2));
                out->append(static_cast<char>(c | 0x80));
            } else {
                fail(i);
            }
            ++i;
            continue;
        }
        if (i + 1 >= n || !Within(p[i + 1], 0x21, 0x7E)) {
            fail(i++);
            continue;
        }
        if (set == Set::Plane2) {
            if (standIns)
                standIns->append({out->size(), kUndecodedBytes | 2u << 24 | static_cast<uint32_t>(c | 0x80) << 8 |
                                                   static_cast<uint32_t>(p[i + 1] | 0x80)});
            out->append("\xA2\xAE");  // 〓
            i += 2;
            continue;
        }
        if (set == Set::Jis0212)
            out->append(static_cast<char>(kSs3));
        out->append(static_cast<char>(c | 0x80));
        out->append(static_cast<char>(p[i + 1] | 0x80));
        i += 2;
    }
    return bad;
}

QByteArray EucJpToIso2022Jp(const QByteArray& euc)
{
    QByteArray out;
    out.reserve(euc.size() + euc.size() / 4);
    QByteArrayView mode = "\x1B(B";
    const auto select = [&](QByteArrayView escape) {
        if (mode != escape)
            out.append(escape);
        mode = escape;
    };
    const unsigned char* p = Bytes(euc);
    const unsigned char* end = p + euc.size();
    while (p < end) {
        const int n = EucJpCharLength(p, end);
        if (n <= 1) {  // ASCII, or a stray byte handed on as it is
            select("\x1B(B");
            out.append(static_cast<char>(*p++));
        } else if (p[0] == kSs2) {
            select("\x1B(I");
            out.append(static_cast<char>(p[1] & 0x7F));
            p += 2;
        } else {
            if (p[0] == kSs3) {
                select("\x1B$(D");
                ++p;
            } else {
                select("\x1B$B");
            }
            out.append(static_cast<char>(p[0] & 0x7F));
            out.append(static_cast<char>(p[1] & 0x7F));
            p += 2;
        }
    }
    select("\x1B(B");
    return out;
}
