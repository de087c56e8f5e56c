/* The grammar of the result file AnalysisResult.txt, in one place: the library's one writer
 * and the front end's one reader both build on it.
 *
 * For every requested item the library knows, in request order, a block: an empty line; the
 * heading, the whole line HEADING_OPEN + the item number in decimal + HEADING_CLOSE; the
 * item's own lines; the separator, SEPARATOR_LENGTH minus signs. Only the separator ends a
 * block. An item's own lines are findings, an OK line, or on failure its failure lines (and
 * then no separator follows). A finding on a line is FINDING_INDENT, the line number
 * right-aligned in LINE_WIDTH places (wider when it needs more), LINE_MARK, the message and
 * the NG marker; the message ends in its own punctuation (" :", " : ", " ", "。" or none),
 * and one item's finding (a misspelled default) has no marker. A verdict on the whole file
 * (the comment rate, the counts of braces and of parentheses) is FINDING_INDENT, the message
 * and the NG marker, with no number: no other finding is written without one, so a reader
 * knows such a verdict by its form. An OK line ends in the OK marker. Every line ends in a
 * line break (CR LF on disk).
 *
 * The texts are narrow literals, so they take the character set of the file that includes
 * this header: Shift_JIS in the library (compiled with -fexec-charset=CP932), UTF-8 in the
 * front end, which decodes them as UTF-8. */
#ifndef VELTRO_RESULT_H
#define VELTRO_RESULT_H

#define VELTRO_RESULT_HEADING_OPEN "【 解析番号: "
#define VELTRO_RESULT_HEADING_CLOSE " 】"
#define VELTRO_RESULT_FINDING_INDENT "  "
#define VELTRO_RESULT_LINE_WIDTH 5
#define VELTRO_RESULT_LINE_MARK " 行: "
#define VELTRO_RESULT_NG "[NG]"
#define VELTRO_RESULT_OK "[OK]"
#define VELTRO_RESULT_SEPARATOR_LENGTH 107
#define VELTRO_RESULT_SEPARATOR \
    "-----------------------------------------------------------------------------------------------------------"

/* AnalysisLog.txt beside it is written only when the tokenizer refuses the source (status 1,
 * the result file left as it is): one line, the source line in decimal, LOG_LINE_MARK and the
 * reason, one of the texts below. */
#define VELTRO_LOG_LINE_MARK VELTRO_RESULT_LINE_MARK
#define VELTRO_LOG_UNTERMINATED_LITERAL "文字列または文字定数が行末で閉じられていない"
#define VELTRO_LOG_BAD_DOUBLE_BYTE "漢字コードが不正である"

#ifdef __cplusplus
static_assert(sizeof(VELTRO_RESULT_SEPARATOR) - 1 == VELTRO_RESULT_SEPARATOR_LENGTH,
              "the separator is SEPARATOR_LENGTH minus signs");
#endif

#endif
