# fish completion for vorl. Recipes and presets come from `vorl list`, so they are always current.

function __vorl_recipes
    # `vorl list` pads a recipe's name to 28 characters; a longer name runs on to the next blank.
    for line in (command vorl list 2>/dev/null | string match 'recipe  *')
        set -l n (string trim (string sub -s 9 -l 2 -- $line))
        set -l name (string sub -s 12 -l 28 -- $line)
        set -l rest (string sub -s 40 -- $line)
        if test -n "$rest"; and not string match -q ' *' -- $rest
            set name $name(string split -m1 ' ' -- $rest)[1]
        end
        printf '%s\t%s\n' $n (string trim -r -- $name)
    end
end

function __vorl_presets
    command vorl list 2>/dev/null | string replace -rf '^preset  ' ''
end

complete -c vorl -f -n '__fish_is_first_arg' -a 'undo' -d 'reverse the last batch'
complete -c vorl -f -n '__fish_is_first_arg' -a 'list' -d 'show presets and recipes'
complete -c vorl -s h -l help -d 'show the usage'
complete -c vorl -l version -d 'show the version'
complete -c vorl -s r -l recurse -d 'go into subfolders'
complete -c vorl -l hidden -d 'keep dot-files'
complete -c vorl -l filter -x -d 'keep names matching wildcards and terms'
complete -c vorl -l regex -x -d 'keep names matching a regular expression and terms'
complete -c vorl -l out -x -a '(__fish_complete_directories)' -d 'move renamed files into a folder'
complete -c vorl -l copy -d 'copy into the --out folder instead'
complete -c vorl -l auto-fix -d 'number colliding names'
complete -c vorl -l skip-errors -d 'rename what can be renamed'
complete -c vorl -l apply -d 'carry out the preview'
complete -c vorl -l preset -x -a '(__vorl_presets)' -d 'steps of a saved preset'
complete -c vorl -l recipe -x -a '(__vorl_recipes)' -d 'steps of a built-in recipe'
complete -c vorl -l steps -x -a '(__fish_complete_suffix .json)' -d 'steps file (JSON)'
complete -c vorl -l json -x -d 'steps as inline JSON'
complete -c vorl -l csv -x -a '(__fish_complete_suffix .csv)' -d 'old,new name list'
complete -c vorl -l folders -d 'rename folders themselves'
complete -c vorl -l sidecars -d 'take companion files along'
complete -c vorl -l edit -d 'edit the plan in $EDITOR'
complete -c vorl -l history -d 'list the applied batches'
complete -c vorl -l undo -x -a '(command vorl --history 2>/dev/null | string split -f1 " ")' -d 'undo the batch with this id'
complete -c vorl -l format -x -a 'text json' -d 'output as text or JSON lines'
