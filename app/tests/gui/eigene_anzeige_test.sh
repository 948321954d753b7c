#!/usr/bin/env bash
# tools/eigene-anzeige --openbox against an openbox whose start the X server hangs up: it starts
# openbox again and runs the program once the screen is claimed; an openbox that never gets
# through fails the set-up with its message, soon and clearly.
#   eigene_anzeige_test.sh <tools/eigene-anzeige>
set -uo pipefail
skript=$1
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
fehler=0
pruefen() {  # <what> <expected> <got>
  if [[ $2 != "$3" ]]; then
    echo "FAIL: $1: expected [$2], got [$3]" >&2
    fehler=1
  fi
}

# An openbox in front of the real one whose first starts end as a hung-up one does (its message
# on standard output, status 1); `bis` is how many starts end so.
attrappe() {  # <bis>
  mkdir -p "$ordner/bin"
  rm -f "$ordner/starts"
  cat >"$ordner/bin/openbox" <<SKRIPT
#!/usr/bin/env bash
echo x >>"$ordner/starts"
if (( \$(wc -l <"$ordner/starts") <= $1 )); then
  echo "Openbox-Message: Failed to open the display from the DISPLAY environment variable."
  exit 1
fi
exec /usr/bin/openbox "\$@"
SKRIPT
  chmod +x "$ordner/bin/openbox"
}
starts() { wc -l <"$ordner/starts" | tr -d ' '; }

# Two starts hung up: the third claims the screen, and the program runs under it with its own
# status.
attrappe 2
ausgabe=$(PATH="$ordner/bin:$PATH" "$skript" --openbox sh -c \
  'xprop -root _NET_SUPPORTING_WM_CHECK | grep -c "window id"; exit 7' 2>"$ordner/fehler")
code=$?
pruefen "status of the program" 7 "$code"
pruefen "window manager seen by the program" 1 "$ausgabe"
pruefen "openbox starts" 3 "$(starts)"
pruefen "set-up messages" "" "$(grep eigene-anzeige "$ordner/fehler")"

# Every start hung up: the set-up gives up after its starts, says so with openbox's message, and
# the program never runs.
attrappe 1000
beginn=$SECONDS
PATH="$ordner/bin:$PATH" "$skript" --openbox touch "$ordner/gelaufen" 2>"$ordner/fehler"
code=$?
pruefen "status of a failed set-up" 1 "$code"
pruefen "program run" no "$([[ -e $ordner/gelaufen ]] && echo yes || echo no)"
pruefen "openbox starts" 20 "$(starts)"
grep -q "openbox ended 20 times before it claimed the screen" "$ordner/fehler" \
  && grep -q "Failed to open the display" "$ordner/fehler" \
  || { echo "FAIL: message of a failed set-up: $(cat "$ordner/fehler")" >&2; fehler=1; }
# Given up at once, not at the time limit of a set-up that is still waiting.
(( SECONDS - beginn < 60 )) || { echo "FAIL: gave up after $((SECONDS - beginn)) s" >&2; fehler=1; }

# A key whose release comes a second late, as from an xdotool that a loaded machine stalls
# between releasing Ctrl and releasing t, is not repeated as a plain t. xev gets the keys: with
# no window manager the focus follows the pointer into its window.
ausgabe=$("$skript" sh -c '
  xev -geometry 400x400+0+0 -event keyboard >"$1" 2>&1 &
  xev=$!
  sleep 1
  xdotool mousemove 100 100 sleep 0.3 keydown ctrl keydown t keyup ctrl sleep 1 keyup t sleep 0.3
  kill $xev
  grep -a -A2 KeyPress "$1" | grep -a -c "state 0x0, keycode 28 (keysym 0x74, t)"' sh "$ordner/xev")
pruefen "presses of t without Ctrl" 0 "$ausgabe"

exit $fehler
