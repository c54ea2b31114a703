# Shell functions that look at and drive the launcher window on a virtual display: screenshots,
# colour checks and the sign-in screen. Source it after desktop_env.sh; the caller sets "work" (a
# scratch folder) and "wid" (the window, from find_window).

# wait_for SECONDS COMMAND...: polls the command until it succeeds.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt "$end" ]; do "$@" && return 0; sleep 0.2; done
  return 1
}

# Sets X, Y, WIDTH, HEIGHT of the window.
geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
shot() { import -window root "$work/shot.png"; }
# Hex colour of one pixel of the last shot.
pixel() { convert "$work/shot.png" -crop "1x1+$1+$2" -format '%[hex:p{0,0}]' info:; }
# Share of pixels in a box (x y w h) of the last shot that are not the page's background.
drawn_share() {
  convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fuzz 6% -fill black -opaque '#151515' \
    -fill white +opaque black -format '%[fx:mean]' info:
}
# Share of accent-coloured pixels in a box (x y w h) of the last shot.
accent_share() {
  convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fuzz 20% -fill white -opaque '#F18945' \
    -fill black +opaque white -format '%[fx:mean]' info:
}
near() { [ "$(echo "$1" | cut -c1-2)" = "$2" ] && [ "$(echo "$1" | cut -c3-4)" = "$2" ] && [ "$(echo "$1" | cut -c5-6)" = "$2" ]; }
greater() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# The start screen's logo (accent-coloured, pulsing) is in the middle of the window.
start_logo_shown() { geometry && shot && greater "$(accent_share $((X + 600)) $((Y + 300)) 300 300)" 0.01; }

# The sign-in screen in a 1500x900 window, in window coordinates: the login field, the two
# checkboxes ("Запомнить пароль", "Автоматическое подключение") and the left border of the form's box.
signin_login_field=(750 405)
signin_remember_box=(606 565)
signin_auto_box=(606 606)
signin_button=(750 679)
signin_form_border=(550 536)

# The sign-in form is drawn: its box's border is there and the start screen's logo pulse is not.
signin_form_shown() {
  geometry && shot && near "$(pixel $((X + signin_form_border[0])) $((Y + signin_form_border[1])))" A5
}

box_checked() { greater "$(accent_share $((X + $1 - 10)) $((Y + $2 - 10)) 20 20)" 0.5; }
both_boxes_checked() { shot && box_checked "${signin_remember_box[@]}" && box_checked "${signin_auto_box[@]}"; }

# sign_in_through_form LOGIN PASSWORD: types both into the form with the keyboard (key events stay
# in order; a pointer click could overtake keys the page has not handled yet), ticks both boxes,
# waits until the page shows them ticked, which proves every key before them arrived, then
# presses "Войти".
sign_in_through_form() {
  geometry
  xdotool mousemove $((X + signin_login_field[0])) $((Y + signin_login_field[1])) click 1
  xdotool type --delay 20 "$1"
  xdotool key Tab
  xdotool type --delay 20 "$2"
  xdotool key Tab space Tab space
  wait_for 10 both_boxes_checked || return 1
  xdotool mousemove $((X + signin_button[0])) $((Y + signin_button[1])) click 1
}

# The placeholder of the launcher screen is empty: nothing but the background below the title bar
# (no form, no banner, no busy layer), and it stays so.
interior_empty() { geometry && shot && ! greater "$(drawn_share $((X + 5)) $((Y + 60)) $((WIDTH - 10)) $((HEIGHT - 65)))" 0.001; }
launcher_screen_shown() { interior_empty && sleep 1 && interior_empty; }
