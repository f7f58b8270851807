# Reads the JUnit file of a ctest run (ctest --output-junit) and lists the
# tests it skipped, each with the reason its output gives, and the checks
# that tests which ran left out: the lines of their output in TAP's form,
# "... # SKIP reason" (node's test runner writes it, and the wine test).
# Then the slowest tests, for the time a suite takes.
#   awk -f .ci/skipped.awk JUNIT.xml

function unescape(text) {
  gsub(/&lt;/, "<", text)
  gsub(/&gt;/, ">", text)
  gsub(/&quot;/, "\"", text)
  gsub(/&apos;/, "'", text)
  gsub(/&amp;/, "\\&", text)
  return text
}

function attribute(line, key) {
  if (!match(line, " " key "=\"[^\"]*\"")) return ""
  return unescape(substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4))
}

# One line of a test's output.
function read_output(line) {
  line = unescape(line)
  # GoogleTest: "file:line: Skipped", the message, then "[  SKIPPED ] name".
  if (line ~ /^\[  SKIPPED \]/) in_gtest_skip = 0
  else if (in_gtest_skip) reason = reason (reason == "" ? "" : " ") line
  else if (line ~ /: Skipped$/) in_gtest_skip = 1
  else if (line ~ /^skipped: / && reason == "") reason = line
  if (first_line == "" && line !~ /^[ \t]*$/) first_line = line
  if (match(line, / # SKIP/)) {
    what = substr(line, 1, RSTART - 1)
    sub(/^[ \t]*ok[ \t]+([0-9]+[ \t]+)?(-[ \t]+)?/, "", what)
    why = substr(line, RSTART + RLENGTH)
    sub(/^[ \t]+/, "", why)
    left_out[++left_outs] = name ": " what ": " (why == "" ? "no reason given" : why)
  }
}

/^\t<testcase / {
  name = attribute($0, "name")
  seconds[++tests] = attribute($0, "time") + 0
  names[tests] = name
  is_skipped = 0; reason = ""; first_line = ""; in_gtest_skip = 0; in_output = 0
  next
}
/^\t\t<skipped/ { is_skipped = 1; default_reason = attribute($0, "message"); next }
/^\t\t<system-out>/ { in_output = 1; sub(/^\t\t<system-out>/, "") }
in_output {
  if (sub(/<\/system-out>$/, "")) in_output = 0
  read_output($0)
  next
}
/^\t<\/testcase>/ {
  if (is_skipped) skips[++skipped] = name ": " (reason != "" ? reason : first_line != "" ? first_line : default_reason)
}

END {
  if (skipped == 0 && left_outs == 0) print "ctest: no test skipped, no check left out"
  else {
    printf "ctest: %d test%s skipped, %d check%s left out:\n", skipped, skipped == 1 ? "" : "s", left_outs, left_outs == 1 ? "" : "s"
    for (i = 1; i <= skipped; i++) print "  skipped   " skips[i]
    for (i = 1; i <= left_outs; i++) print "  left out  " left_out[i]
  }
  # The five slowest, slowest first.
  line = ""
  for (k = 1; k <= 5 && k <= tests; k++) {
    best = 0
    for (i = 1; i <= tests; i++) if (!(i in taken) && (best == 0 || seconds[i] > seconds[best])) best = i
    taken[best] = 1
    line = line (k == 1 ? "" : ", ") sprintf("%s %.1f s", names[best], seconds[best])
  }
  if (tests > 0) print "ctest: slowest: " line
}
