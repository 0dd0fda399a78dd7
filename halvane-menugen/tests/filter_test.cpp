/*
 * Runs desktop::is_safe_exec over a table of commands and checks the boolean each one gets, then
 * runs desktop::is_destructive on words already split. The table is grouped by topic: chaining and
 * substitution, redirections, control characters, env and the program word, and destructive
 * programs.
 */
#include <gtest/gtest.h>

#include "desktop.h"

using namespace halvane::menugen;

// The command is streamed into each failing expectation, so a mismatch names its row.
TEST(MenugenFilter, CommandTable) {
    const std::pair<std::string, bool> cases[] = {
        {"firefox", true},
        {"foo --x 'a b'", true},
        // chaining and substitution, also inside quotes
        {"a | b", false},
        {"a; b", false},
        {"sh -c 'a && b'", false},
        {"a &", false},
        {"echo `id`", false},
        {"echo $(id)", false},
        {"echo $HOME", true},
        {"foo >> log", false},
        // redirections
        {"foo > out.txt", true},
        {"foo >out.txt", true},
        {"foo >", true},
        {"foo >  ", true},
        {"foo >   /tmp/x", false},
        {"foo >\t/tmp/x", false},
        {"foo >\v/tmp/x", true},  // vertical tab is not ASCII white space here
        {"foo < /etc/passwd", false},
        {"foo <in.txt", true},
        {"foo >~/.bashrc", false},
        {"foo > $HOME/x", false},
        {"foo <${HOME}/x", false},
        {"foo 2>~/err", false},
        // control characters that are not white space
        {"foo \x1b[2J", false},
        {"foo\x7f", false},
        {"foo \u009b1m", false},
        {"foo\tbar", true},
        // env and the program word
        {"env VAR=1", false},
        {"env", false},
        {"env VAR=1 foo --x", true},
        {"env A=1 B=2 /usr/bin/foo", true},
        {"env A=1 ./foo", false},
        {"/usr/bin/foo", true},
        {"/usr/../bin/foo", false},
        {"/opt/foo..bar/x", false},
        {"bin/foo", false},
        {"./foo", false},
        {"foo ../x", true},
        {"", false},
        {"  ", false},
        // destructive commands
        {"rm -f x", true},
        {"rm -rf x", false},
        {"rm -R x", false},
        {"rm --recursive x", false},
        {"rm --force x", false},  // any option holding an r
        {"sudo rm -r x", false},
        {"env X=1 sudo rm -r x", false},
        {"chmod 777 file", false},
        {"chmod -R 0777 dir", false},
        {"chmod 755 file", true},
        {"dd if=a of=b", false},
        {"dd if=a", true},
        {"dd if=a of=", false},
        {"dd if=a of", true},
        {"/sbin/mkfs.ext4 x", false},
        {"mkfs", false},
        {"cat /dev/sda", false},
        {"foo --disk=/dev/nvme0n1", false},
        {"foo 'rm -rf x'", true},  // a quote hides the program
        {"foo \"/bin/rm\" -r", true},  // the quote stays part of the word
    };
    for (const auto& [command, safe] : cases) EXPECT_EQ(desktop::is_safe_exec(command), safe) << command;
}

// Every word is scanned, so rm given by path after another program still counts. An option only
// counts after rm, a lone "-" is not an option, and an empty list is never destructive.
TEST(MenugenFilter, DestructiveLooksAtEveryWord) {
    using Words = std::vector<std::string_view>;
    EXPECT_TRUE(desktop::is_destructive(Words{"nice", "/bin/rm", "-r", "x"}));
    EXPECT_FALSE(desktop::is_destructive(Words{"rm", "x", "-"}));
    EXPECT_FALSE(desktop::is_destructive(Words{"foo", "-r", "rm"}));  // the option comes before rm
    EXPECT_FALSE(desktop::is_destructive(Words{}));
}
