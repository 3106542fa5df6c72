# The chart of bench/compare.sh: one bar per contender, its median seconds,
# labelled with its ratio to the copy floor (dd bs=1M). Called with data, output and heading set.
set terminal pngcairo size 1000,460 font "sans,10"
set output output
set datafile separator "\t"
set title heading
set xlabel "seconds (shorter is better)"
set yrange [-0.6:*] reverse
set offsets 0, graph 0.3, 0, 0.4
set xrange [0:*]
set grid xtics
set style fill solid 0.9 noborder
unset key
plot data using (0):0:(0):2:($0-0.35):($0+0.35):4:ytic(1) with boxxyerror lc rgb variable, \
     data using 2:0:(sprintf("  %.3f s, %.1f x copy", $2, $3)) with labels left font "sans,9"
