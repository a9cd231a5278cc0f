// The base station's two display lines of 16 characters: what each update composes, the
// NUM and PCT modes, and the closing texts. Every write goes through one call that stores
// the lines as the station's display parameters. Lines are counted in bytes, as the
// station's 16-character values are, and never cut inside a UTF-8 character.

#include "GatewayState.h"
#include "TextFit.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kLine = 16; // characters of a display line

// API_setDisplayMode takes other positive numbers too; those show blanks where the counts would
// stand.
constexpr int kModePct = 1;
constexpr int kModeNum = 2;

// The last composed lines (16 characters and a NUL), reused by PCT mode and the quiz
// display, and the texts of the last counts shown.
char m_displayBuf1[kLine + 1] = {};
char m_displayBuf2[kLine + 1] = {};
// Decides what the second line and the quiz display show. m_displayModeStr is only the text
// printed in the first line, and showPollStopLine rewrites that text without changing the mode.
int m_stationDisplayMode = kModeNum;
char m_displayModeStr[4] = "NUM";
int m_voteCount = 0;
char m_countStr[8] = {};
char m_countABuf[4] = {};
char m_countBBuf[4] = {};
char m_countCBuf[4] = {};
char m_countDBuf[4] = {};
char m_countEBuf[4] = {};
char m_textAnswer[20] = {};
char m_countTxtAnswer[4] = {};

const std::string kBlankLine(kLine, ' ');

template <size_t N> void store(char (&buffer)[N], std::string_view text)
{
    copyText(text, buffer, N);
}

// "+99" from 100 up; smaller counts "% d" (spaced) or "%d".
template <size_t N> void storeCount(char (&buffer)[N], int count, bool spaced)
{
    // With spaced, 7 becomes " 7" and 42 becomes " 42"; 100 and 250 both become "+99", which fills
    // the three characters a 4-byte buffer has beside its NUL.
    char text[16];
    if (count >= 100)
        std::snprintf(text, sizeof text, "+99");
    else
        std::snprintf(text, sizeof text, spaced ? "% d" : "%d", count);
    store(buffer, text);
}

// Must run before countTimeLine or countModeTimeLine, which read the count from m_countStr and not
// from an argument.
void storeVoteCount(int voteCount)
{
    m_voteCount = voteCount;
    store(m_countStr, std::to_string(voteCount));
}

// Count, mode and time: "%-6.6s %-3.3s %.5s".
std::string countModeTimeLine(std::string_view time)
{
    // A count of 25 in NUM mode with "01:30" gives "25     NUM 01:30": 6 + 1 + 3 + 1 + 5 = 16
    // columns. The time is cut but not padded, so "9:59" ends the line one column early.
    return fitField(m_countStr, 6, 6, true) + " " + fitField(m_displayModeStr, 3, 3, true) + " "
        + fitField(time, 0, 5, true);
}

// Count and time: "%-6.6s     %.5s".
std::string countTimeLine(std::string_view time)
{
    return fitField(m_countStr, 6, 6, true) + "     " + fitField(time, 0, 5, true);
}

// Answer and its count: "%-13.13s%3.3s".
std::string answerCountLine()
{
    return fitField(m_textAnswer, 13, 13, true) + fitField(m_countTxtAnswer, 3, 3, false);
}

// Stores the lines and writes both (an empty one is left as the station shows it).
int showLines(std::string_view line1, std::string_view line2)
{
    store(m_displayBuf1, line1);
    store(m_displayBuf2, line2);
    return writeDisplay(m_displayBuf1, m_displayBuf2);
}

int showLine1(std::string_view line1)
{
    // m_displayBuf2 keeps its text, so a later PCT update sends the old second line again.
    store(m_displayBuf1, line1);
    return writeDisplay(m_displayBuf1, "");
}

// The short-answer and numeric displays; numeric always shows the answer in 13 columns.
int answerDisplay(const char *name, short voteCount, const char *timeText, const char *answerText,
    short answerCount, bool numeric)
{
    // Checked before anything is stored, so a refused call leaves the last texts and counts as
    // they were.
    if (timeText == nullptr || answerText == nullptr) {
        reportInvalidParameter(name);
        return -1;
    }
    storeVoteCount(voteCount);
    store(m_textAnswer, utf8Prefix(answerText, 17));
    storeCount(m_countTxtAnswer, answerCount, false);
    std::string line2;
    // An answer of up to 13 bytes leaves room for its count. A longer one such as "Photosynthesis"
    // (14) takes the whole line and loses the count, unless numeric cuts it to 13 bytes to keep
    // the count in view.
    if (voteCount <= 0)
        line2 = "No votes";
    else if (numeric || std::string_view(m_textAnswer).size() < 14)
        line2 = answerCountLine();
    else
        line2 = fitField(m_textAnswer, 16, 16, true);
    return showLines(countTimeLine(timeText), line2);
}

// The array reference ties the counts to the five buffers below. In NUM mode the counts 3, 0, 12,
// 100 and 7 give "  3  0 12+99  7", 15 columns.
int multipleChoiceDisplay(const char *name, int voteCount, const char *timeText, const int (&counts)[5])
{
    if (timeText == nullptr) {
        reportInvalidParameter(name);
        return -1;
    }
    storeVoteCount(voteCount);
    // Pointers to whole arrays, since storeCount needs the size in the type; a char * would lose
    // it.
    char(*buffers[5])[4] = { &m_countABuf, &m_countBBuf, &m_countCBuf, &m_countDBuf, &m_countEBuf };
    for (int i = 0; i < 5; ++i)
        storeCount(*buffers[i], counts[i], true);

    std::string line2;
    if (m_stationDisplayMode == kModeNum) {
        for (auto *buffer : buffers)
            line2 += fitField(*buffer, 3, 3, false);
    } else if (m_stationDisplayMode == kModePct) {
        // Copied into a string first, because showLines then writes this very buffer. Still empty
        // after clearDisplay, it leaves the station's second line alone.
        line2 = m_displayBuf2; // the percentages are the station's own
    } else {
        line2 = kBlankLine;
    }
    return showLines(countModeTimeLine(timeText), line2);
}

} // namespace

int writeDisplay(std::string_view line1, std::string_view line2)
{
    // With the station closed the composed lines stay in the buffers but go nowhere, and the
    // caller gets 0, the same as for a refused write.
    if (!m_stationOpen || m_stationHandle == nullptr || (line1.empty() && line2.empty()))
        return 0;
    MoviraConfigParam params[2];
    // Used entries are packed from the front: with an empty first line, the second goes into
    // params[0] and count is 1.
    uint32_t count = 0;
    if (!line1.empty())
        params[count++] = configParam(MOVIRA_CONFIG_DISPLAY_LINE_1, line1);
    if (!line2.empty())
        params[count++] = configParam(MOVIRA_CONFIG_DISPLAY_LINE_2, line2);
    return logStatus("API_setDisplay", movira_config_set(m_stationHandle, params, count)) ? 1 : 0;
}

void resetVoteCounts()
{
    m_voteCount = 0;
    for (char *text :
        { m_countStr, m_countABuf, m_countBBuf, m_countCBuf, m_countDBuf, m_countEBuf, m_countTxtAnswer })
        text[0] = '\0';
}

void clearDisplay()
{
    // Nothing is sent. With both buffers empty, the quiz display in PCT mode has nothing to write
    // and returns 0.
    m_displayBuf1[0] = '\0';
    m_displayBuf2[0] = '\0';
    resetVoteCounts();
}

void showIdleLines()
{
    // Needs the station still open, which is why the session and cleanup functions call it before
    // closeStation.
    showLines("Movira System   ", "    USB Base    ");
}

void showPollStopLine()
{
    // Type 5, the target question, has no mode to show: the empty text is padded to three blanks
    // and the time keeps its column.
    store(m_displayModeStr, m_questionType == 5 ? "" : "NUM");
    showLine1(countModeTimeLine("--:--"));
}

void showQuizStopLine()
{
    showLine1(" Session Ended  ");
}

extern "C" {

// Sends the texts straight to the station, past m_displayBuf1 and m_displayBuf2, so the quiz
// display in PCT mode later brings back the composed lines and not these. An empty text leaves its
// line unchanged.
int API_setDisplay(const char *line1, const char *line2)
{
    return guarded(0, [&] {
        if (line1 == nullptr || line2 == nullptr) {
            reportInvalidParameter("API_setDisplay");
            return -1;
        }
        return writeDisplay(utf8Prefix(line1, kLine), utf8Prefix(line2, kLine));
    });
}

int API_getDisplay(char *buffer, int size)
{
    return guarded(0, [&] {
        if (buffer == nullptr) {
            reportInvalidParameter("API_getDisplay");
            return -1;
        }
        if (size <= 0 || !m_stationOpen || m_stationHandle == nullptr)
            return 0;
        MoviraConfigParam params[2] = { configParam(MOVIRA_CONFIG_DISPLAY_LINE_1, ""),
            configParam(MOVIRA_CONFIG_DISPLAY_LINE_2, "") };
        if (!logStatus("API_getDisplay", movira_config_get(m_stationHandle, params, 2)))
            return 0;
        // strnlen stops at the field's end, so a value that fills the field without a NUL isn't
        // read past it.
        const std::string_view line1(params[0].value, strnlen(params[0].value, sizeof params[0].value));
        const std::string_view line2(params[1].value, strnlen(params[1].value, sizeof params[1].value));
        // Two full lines need 34 bytes: 16, 1 for the line break, 16, and 1 for the NUL.
        copyText(std::string(line1) + "\n" + std::string(line2), buffer, static_cast<size_t>(size));
        return 1;
    });
}

int API_setDisplayMode(int mode)
{
    if (mode <= 0)
        return 0;
    // Takes effect with the next update; nothing is redrawn here, and the result is 0 whether the
    // mode was taken or not.
    m_stationDisplayMode = mode;
    store(m_displayModeStr, mode == kModeNum ? "NUM" : mode == kModePct ? "PCT" : "   ");
    return 0;
}

int API_pollingUpdateDisplay(
    int voteCount, const char *timeText, int countA, int countB, int countC, int countD, int countE)
{
    return guarded(0, [&] {
        return multipleChoiceDisplay(
            "API_pollingUpdateDisplay", voteCount, timeText, { countA, countB, countC, countD, countE });
    });
}

int API_pollingUpdateDisplayMultipleChoice(short voteCount, const char *timeText, short countA, short countB,
    short countC, short countD, short countE)
{
    return guarded(0, [&] {
        return multipleChoiceDisplay("API_pollingUpdateDisplayMultipleChoice", voteCount, timeText,
            { countA, countB, countC, countD, countE });
    });
}

int API_pollingUpdateDisplayShortAnswer(
    short voteCount, const char *timeText, const char *answerText, short answerCount)
{
    return guarded(0, [&] {
        return answerDisplay(
            "API_pollingUpdateDisplayShortAnswer", voteCount, timeText, answerText, answerCount, false);
    });
}

int API_pollingUpdateDisplayNumeric(
    short voteCount, const char *timeText, const char *answerText, short answerCount)
{
    return guarded(0, [&] {
        return answerDisplay(
            "API_pollingUpdateDisplayNumeric", voteCount, timeText, answerText, answerCount, true);
    });
}

int API_pollingUpdateDisplayTarget(short voteCount, const char *timeText)
{
    return guarded(0, [&] {
        if (timeText == nullptr) {
            reportInvalidParameter("API_pollingUpdateDisplayTarget");
            return -1;
        }
        storeVoteCount(voteCount);
        return showLines(countTimeLine(timeText), "     TARGET     ");
    });
}

int API_quizzingUpdateDisplay(void)
{
    return guarded(0, [] {
        if (m_stationDisplayMode == kModePct)
            return writeDisplay(m_displayBuf1, m_displayBuf2);
        if (m_stationDisplayMode != kModeNum)
            return showLines(kBlankLine, kBlankLine);
        // The handle is tested first, so the station is asked for its state only while open; a
        // closed one shows as ready to start.
        const bool quizzing = m_stationOpen && m_stationHandle != nullptr
            && movira_state_get(m_stationHandle) == MOVIRA_STATE_QUIZZING;
        return showLines(quizzing ? "  In Progress  " : " Ready to Start ", kBlankLine);
    });
}

} // extern "C"
