#!/usr/bin/env bash
# Draws the bench's start-up figures: exec -> mapped and exec -> drawn of the launcher and its
# peers, medians with the quartiles as whiskers. Usage: bench/plot.sh STARTUP_DAT OUT_PNG [NOTE]
# STARTUP_DAT is bench/run.sh's startup.dat: "label" map q1 q3 drawn q1 q3, one line a program.
set -euo pipefail
data=$1 out=$2 note=${3:-}
# Slow peers would flatten the rest: the scale stops at 50 ms and their bars carry their value.
gnuplot <<PLOT
set terminal pngcairo size 1500,460 font "DejaVu Sans,10"
set output "$out"
set title "Start-up under Xvfb, medians and quartiles${note:+ ($note)}"
set ylabel "ms from exec"
set yrange [0:50]
set style data histogram
set style histogram errorbars gap 2 lw 1
set style fill solid 0.8 border -1
set boxwidth 0.9
set grid ytics
set key top left
set xtics noenhanced rotate by -20
set rmargin 10
plot "$data" using 2:3:4:xtic(1) title "window mapped" lc rgb "#7aa6d6", \
     "" using 5:6:7 title "text drawn (last damage)" lc rgb "#2f5f8f", \
     "" using (\$0):(\$5 > 50 ? 47 : 1/0):(sprintf("%.0f ms", \$5)) with labels notitle
PLOT
